/*
 * Turns run events into one JSON object per line written through an OutputFile: every text value
 * passes through JsonString, RunStarted truncates the file before the start record, and RunEnded
 * appends the caller's named fields after the status and reason.
 */
#include "platform/record/transcript.h"

#include <cstdio>
#include <ctime>

#include "platform/window/dialog_window.h"

namespace lvrd {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

namespace {

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string out = "[";
  // A size above 1 means an element already follows the opening bracket, so commas go only between
  // elements: {"a","b"} gives ["a","b"] and an empty list gives [].
  for (const std::string& text : texts) out += (out.size() > 1 ? "," : "") + JsonString(text);
  return out + "]";
}

}  // namespace

void Transcript::RunStarted(std::string_view version, std::string_view host, const std::vector<std::string>& options,
                            long pid) {
  file_.Begin();
  char time_text[32] = "";
  std::time_t now = std::time(nullptr);
  struct tm utc;
  // The time is UTC; if gmtime_r fails the buffer stays empty and the record carries "time":"".
  if (gmtime_r(&now, &utc)) std::strftime(time_text, sizeof time_text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  file_.WriteLine("{\"event\":\"start\",\"version\":" + JsonString(version) +
                  ",\"host\":" + JsonString(host) + ",\"options\":" + JsonStrings(options) +
                  ",\"time\":" + JsonString(time_text) +
                  ",\"pid\":" + std::to_string(pid) + "}");
}

void Transcript::DialogOpened(const DialogWindow& window) {
  std::string line = "{\"event\":\"open\",\"idd\":" + std::to_string(window.Id()) +
                     ",\"caption\":" + JsonString(window.CaptionUtf8());
  // The text key appears only for a dialog that has an edit box.
  if (const ControlState* edit = window.EditBox())
    line += ",\"text\":" + JsonString(window.ControlTextUtf8(edit->control->id));
  file_.WriteLine(line + "}");
}

void Transcript::DialogClosed(const DialogWindow& window) {
  file_.WriteLine("{\"event\":\"close\",\"idd\":" + std::to_string(window.Id()) +
                  ",\"result\":" + std::to_string(window.Result()) + "}");
}

void Transcript::CommandRan(std::string_view command, int status, std::string_view error_name) {
  std::string line = "{\"event\":\"run\",\"command\":" + JsonString(command) +
                     ",\"status\":" + std::to_string(status);
  if (!error_name.empty()) line += ",\"error\":" + JsonString(error_name);
  file_.WriteLine(line + "}");
}

void Transcript::RunEnded(int status, std::string_view reason, std::string_view cause,
                          const RecordFields& fields) {
  std::string line = "{\"event\":\"end\",\"status\":" + std::to_string(status) + ",\"reason\":" + JsonString(reason);
  if (!cause.empty()) line += ",\"cause\":" + JsonString(cause);
  for (const RecordField& field : fields) {
    line += "," + JsonString(field.name) + ":";
    // Fields keep their given order; a long long is written bare, a string quoted, and any other
    // alternative of the variant as null.
    if (const auto* number = std::get_if<long long>(&field.value))
      line += std::to_string(*number);
    else if (const auto* text = std::get_if<std::string>(&field.value))
      line += JsonString(*text);
    else
      line += "null";
  }
  file_.WriteLine(line + "}");
}

}  // namespace lvrd
