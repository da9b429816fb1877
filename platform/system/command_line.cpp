#include "platform/system/command_interpreter.h"

#include <cstring>

namespace lvrd {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

namespace {
CommandObserver* current_observer = nullptr;
}  // namespace

CommandObserver* CurrentCommandObserver() { return current_observer; }
void SetCommandObserver(CommandObserver* observer) { current_observer = observer; }

std::string ErrorName(int error) {
  if (const char* name = strerrorname_np(error)) return name;
  return std::to_string(error);
}

std::string DescribeResult(const CommandResult& result) {
  if (result.start_error != 0)
    return std::string("could not be started: ") + std::strerror(result.start_error) + " (" +
           ErrorName(result.start_error) + ")";
  if (result.killed_by != 0) {
    std::string text = "was killed by signal " + std::to_string(result.killed_by);
    if (const char* name = sigabbrev_np(result.killed_by)) text += std::string(" (SIG") + name + ")";
    return text;
  }
  return "exited with status " + std::to_string(result.status);
}

}  // namespace lvrd
