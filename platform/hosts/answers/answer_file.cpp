/*
 * Parses an answer file into answers checked against the program's dialogs. FromResources lists
 * every dialog id and the ids of dialogs that have a line edit. ParseAnswerFile splits the content
 * into numbered lines and hands each to ParseLine, which checks encoding, dialog id, action and
 * its value. Parsing stops at the first bad line and keeps its number and message, together with
 * the answers parsed before it.
 */
#include "platform/hosts/answers/answer_file.h"

#include <algorithm>

#include "platform/text/cp932.h"

namespace lvrd {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<unsigned> ParseCommand(std::string_view digits) {
  int base = 10;
  // "0x" counts as a prefix only when digits follow; a bare "0x" falls to base 10 and is rejected
  // at the 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // Eight digits keep the arithmetic small; the real limit is 0xFFFF below, so "65536" and
  // "0x10000" are both rejected.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  unsigned long value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * base + digit;
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<unsigned>(value);
}

// "1, 2 or 3", for a message.
std::string ListOf(const std::vector<int>& ids) {
  std::string list;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += i + 1 == ids.size() ? " or " : ", ";
    list += std::to_string(ids[i]);
  }
  return list;
}

std::optional<AnswerFileError> ParseLine(std::string_view line, int number, const AnswerDialogs& dialogs,
                                         std::vector<Answer>& out) {
  auto error = [&](std::string message) { return AnswerFileError{number, std::move(message)}; };
  // A line with a NUL byte is rejected outright.
  if (line.find('\0') != std::string_view::npos) return error("NUL byte in the line");
  if (!text::IsValidUtf8(line)) return error("the line is not UTF-8 text");

  size_t blanks = 0;
  while (blanks < line.size() && IsBlank(line[blanks])) ++blanks;
  // Empty and all-blank lines are skipped, and so is a line whose first character is '#'. An
  // indented "  #" is not a comment and fails the next check.
  if (blanks == line.size() || line[0] == '#') return std::nullopt;
  if (blanks != 0) return error("the line must start with a dialog id");

  size_t i = 0;
  int idd = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i < 6) idd = idd * 10 + (line[i++] - '0');
  // Rejects no digits, an id the resources lack, and anything other than a blank right after the
  // digits, as in "102ok".
  if (i == 0 || !dialogs.Has(idd) || (i < line.size() && !IsBlank(line[i])))
    return error("unknown dialog id '" + std::string(line.substr(0, line.find_first_of(" \t"))) +
                 "' (use " + ListOf(dialogs.ids) + ")");
  size_t after_id = i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // The id must be followed by a blank and then by an action.
  if (i == after_id || i == line.size()) return error("missing action after the dialog id");

  std::string_view rest = line.substr(i);
  size_t equals = rest.find('=');
  std::string_view word = rest.substr(0, equals);
  std::optional<std::string> text;
  // Everything after the first '=' is the text, blanks included: "102 ok= a " keeps " a ".
  if (equals != std::string_view::npos) text = std::string(rest.substr(equals + 1));
  // Without '=' nothing but blanks may follow the action.
  if (!text) {
    while (!word.empty() && IsBlank(word.back())) word.remove_suffix(1);
  }

  // The Ok action is only an initial value; each branch below sets the real one.
  Answer answer{number, idd, AnswerAction::Ok, 0, std::nullopt};
  // The action word is not trimmed before '=', so "ok =x" fails as unknown action "ok ".
  if (word == "ok") answer.action = AnswerAction::Ok;
  else if (word == "cancel") answer.action = AnswerAction::Cancel;
  else if (word == "esc") answer.action = AnswerAction::Escape;
  else if (word == "close") answer.action = AnswerAction::Close;
  else if (word == "sys") answer.action = AnswerAction::SystemCommand;
  else return error("unknown action '" + std::string(word) + "' (use ok, cancel, esc, close or sys=0xNNNN)");

  if (answer.action == AnswerAction::SystemCommand) {
    // For example, "sys=0x0010" gives 16, and "sys" without '=' fails.
    std::optional<unsigned> command = text ? ParseCommand(*text) : std::nullopt;
    if (!command) return error("sys needs a command id, as in sys=0x0010");
    answer.system_command = *command;
  } else if (text) {
    // Text is accepted only for dialogs with a line edit, as listed by FromResources.
    if (!dialogs.TakesText(idd))
      return error("=text is only for a dialog with an edit box to type in (" + ListOf(dialogs.text_ids) + ")");
    answer.text = std::move(text);
  }
  out.push_back(std::move(answer));
  return std::nullopt;
}

}  // namespace

bool AnswerDialogs::Has(int idd) const { return std::find(ids.begin(), ids.end(), idd) != ids.end(); }

bool AnswerDialogs::TakesText(int idd) const {
  return std::find(text_ids.begin(), text_ids.end(), idd) != text_ids.end();
}

AnswerDialogs AnswerDialogs::FromResources(const ResourceModule& resources) {
  AnswerDialogs dialogs;
  // Every id is kept, even one whose template is missing below; such an id simply takes no text.
  dialogs.ids = resources.DialogIds();
  for (int idd : dialogs.ids) {
    const DialogTemplate* dialog = resources.FindDialog(idd);
    if (!dialog) continue;
    for (const ControlTemplate& control : dialog->controls) {
      if (control.IsLineEdit()) {
        dialogs.text_ids.push_back(idd);
        // One line edit is enough, and the break keeps each id once in text_ids.
        break;
      }
    }
  }
  return dialogs;
}

ParsedAnswers ParseAnswerFile(std::string_view content, const AnswerDialogs& dialogs) {
  ParsedAnswers parsed;
  int number = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // The last line needs no newline. A trailing '\n' adds no empty line, because the loop ends at
    // content.size().
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    // CRLF files parse like LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Line numbers start at 1 and count comment and blank lines too, so an error names the line as
    // an editor shows it.
    ++number;
    if (auto error = ParseLine(line, number, dialogs, parsed.answers)) {
      parsed.error = std::move(error);
      return parsed;
    }
    start = end + 1;
  }
  return parsed;
}

}  // namespace lvrd
