// The command line: GNU-style options, each the twin of one variable of the
// run (LVRD_UI, LVRD_ANSWERS, ...). An option given sets its variable for
// this process, so everything that reads the variable, children included,
// sees the option's value exactly as if the variable had been set.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/window/host.h"

namespace lvrd {

// What --version and --help say: the program's name, its whole version, its
// copyright line and one line about what it does.
struct ProgramAbout {
  std::string name;
  std::string version;
  std::string copyright;
  std::string summary;
};

struct CommandOptions {
  enum class Answer { kRun, kHelp, kVersion, kUsageError };
  Answer answer = Answer::kRun;
  // For kUsageError: what is wrong, one line, naming the argument.
  std::string error;
  // Variable and value for each option given, in the order given: a later
  // one for the same variable wins.
  std::vector<std::pair<std::string, std::string>> variables;
  // The options given, each as `--name=value`, for the transcript.
  std::vector<std::string> given;
};

// `hosts` are what --ui accepts.
CommandOptions ParseCommandOptions(int argc, char** argv, const std::vector<HostEntry>& hosts);

// Answers --help and --version on standard output and a wrong command line
// on standard error, as `program`: the exit status, or -1 when the run goes
// ahead.
int AnswerCommandLine(const CommandOptions& command, const std::string& program, const ProgramAbout& about);

// Sets the variables the options stand for, overriding the environment.
void ApplyToEnvironment(const CommandOptions& options);

}  // namespace lvrd
