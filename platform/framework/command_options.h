// The command line: GNU-style options, each the twin of one variable of the
// run (LVRD_UI, LVRD_ANSWERS, ...). An option given sets its variable for
// this process, so everything that reads the variable, children included,
// sees the option's value exactly as if the variable had been set.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lvrd {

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

// `args` without the program name. `hosts` are the names --ui accepts.
CommandOptions ParseCommandOptions(const std::vector<std::string>& args, const std::vector<std::string>& hosts);

// What --help prints; `summary` is the program's own line about itself.
std::string UsageText(const std::string& program, const std::string& summary);

// Sets the variables the options stand for, overriding the environment.
void ApplyToEnvironment(const CommandOptions& options);

}  // namespace lvrd
