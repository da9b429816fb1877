/*
 * Appends run events to a JSON Lines file. Each event becomes one object built from fixed keys and
 * JsonString-quoted text, and is written and flushed as a single line. A closed transcript drops
 * every event.
 */
#include "platform/framework/transcript.h"

#include <cstdio>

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

bool Transcript::Open(const std::string& path) {
  Close();
  // Mode "a" keeps earlier runs' lines; several runs can share one file.
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

void Transcript::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Transcript::WriteLine(const std::string& line) {
  if (!file_) return;
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void Transcript::DialogOpened(int idd, std::string_view caption,
                              const std::optional<std::string>& text) {
  // Gives, for example, {"event":"open","idd":102,"caption":"Setup"}; the "text" key is added only
  // when text is present.
  std::string line = "{\"event\":\"open\",\"idd\":" + std::to_string(idd) +
                     ",\"caption\":" + JsonString(caption);
  if (text) line += ",\"text\":" + JsonString(*text);
  WriteLine(line + "}");
}

void Transcript::DialogClosed(int idd, int result) {
  WriteLine("{\"event\":\"close\",\"idd\":" + std::to_string(idd) +
            ",\"result\":" + std::to_string(result) + "}");
}

void Transcript::CommandRan(std::string_view command, int status) {
  WriteLine("{\"event\":\"run\",\"command\":" + JsonString(command) +
            ",\"status\":" + std::to_string(status) + "}");
}

Transcript& CurrentTranscript() {
  static Transcript transcript;
  return transcript;
}

}  // namespace lvrd
