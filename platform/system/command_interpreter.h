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

class CommandWatcher;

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

  // Runs the CP932 `command` and waits for it, telling `watcher` (may be
  // null) what concerns it; CommandRan is left to the caller.
  virtual CommandResult Run(std::string_view command, CommandWatcher* watcher) = 0;
};

// Splits a command line into words: spaces and tabs outside double quotes
// separate; a double quote opens or closes a quoted stretch and is removed
// (an unclosed one runs to the end); a backslash is an ordinary character.
// `""` is an empty word. Works on CP932 bytes unchanged, since no trail byte
// is a space, a tab or a double quote.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace lvrd
