// The command interpreter behind crt::system. It never hands a line to a
// shell: the line is split into words by one rule (see SplitCommandLine) and
// the first word is run as a program with the others as its arguments.
//
//   CommandInterpreter
//    +- ProcessCommandInterpreter    runs a child process and waits
//    +- RecordingCommandInterpreter  records the lines, returns a set status (fakes/)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lvrd {

// The status of a program that cannot be found or started.
constexpr int kCommandNotRun = 127;

// How a command ended. Exactly one of: it could not start (start_error), it
// was killed (killed_by), it exited (neither).
struct CommandResult {
  // The exit status; 128 + N when killed by signal N; kCommandNotRun when it
  // could not be found or started.
  int status = 0;
  int start_error = 0;  // errno of the failed start (ENOENT when not found)
  int killed_by = 0;    // the signal that ended the child
  // A SIGINT, SIGTERM or SIGHUP the installer itself was sent while the child
  // ran; it was passed on to the child, which may have finished anyway.
  int interrupted_by = 0;
};

// The symbolic name of an errno value ("ENOENT"), or its number as text.
std::string ErrorName(int error);
// The name of signal `signal` without its "SIG" ("KILL"), or null.
const char* SignalName(int signal);
// One line for a person: "exited with status 3", "was killed by signal 9
// (SIGKILL)", "could not be started: No such file or directory (ENOENT)".
std::string DescribeResult(const CommandResult& result);

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;

  // Runs the CP932 `command` and waits for it.
  virtual CommandResult Run(std::string_view command) = 0;
};

// What the system layer tells the rest of the run about commands. The runner
// connects one, so that this layer calls nothing above it.
class CommandObserver {
 public:
  virtual ~CommandObserver() = default;
  // A child is about to use the installer's standard streams (give the
  // terminal back), and has ended (take it again).
  virtual void ChildStarting() {}
  virtual void ChildEnded() {}
  // `command` (CP932) was asked for and has ended or could not start.
  virtual void CommandRan(std::string_view command, const CommandResult& result) {
    (void)command;
    (void)result;
  }
};

// The observer of this run, or null.
CommandObserver* CurrentCommandObserver();
void SetCommandObserver(CommandObserver* observer);

// Splits a command line into words: spaces and tabs outside double quotes
// separate; a double quote opens or closes a quoted stretch and is removed
// (an unclosed one runs to the end); a backslash is an ordinary character.
// `""` is an empty word. Works on CP932 bytes unchanged, since no trail byte
// is a space, a tab or a double quote.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace lvrd
