// The command interpreter behind crt::system. It never hands a line to a
// shell: the line is split into words by one rule (see SplitCommandLine) and
// the first word is run as a program with the others as its arguments.
//
//   CommandInterpreter
//    +- ProcessCommandInterpreter    runs a child process and waits
//    +- RecordingCommandInterpreter  records the lines, returns a set status (fakes/)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lvrd {

// The status of a program that cannot be found or started.
constexpr int kCommandNotRun = 127;

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;

  // Runs the CP932 `command` and waits: the exit status, 128 + N when the
  // child was killed by signal N (or the installer was sent N while it ran),
  // kCommandNotRun when it could not be found or started.
  virtual int Run(std::string_view command) = 0;
};

// Splits a command line into words: spaces and tabs outside double quotes
// separate; a double quote opens or closes a quoted stretch and is removed
// (an unclosed one runs to the end); a backslash is an ordinary character.
// `""` is an empty word. Works on CP932 bytes unchanged, since no trail byte
// is a space, a tab or a double quote.
std::vector<std::string> SplitCommandLine(std::string_view line);

// A line that SplitCommandLine turns back into `words`: words that are empty
// or hold a space or a tab are quoted. Null when a word holds a double quote,
// which the rule above has no way to express inside a word.
std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& words);

}  // namespace lvrd
