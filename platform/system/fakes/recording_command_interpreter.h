// A command interpreter that runs nothing: it records each line and answers
// the status a test set.
#pragma once

#include <string>
#include <vector>

#include "platform/system/command_interpreter.h"

namespace lvrd {

class RecordingCommandInterpreter : public CommandInterpreter {
 public:
  explicit RecordingCommandInterpreter(int status = 0) : status_(status) {}

  void SetStatus(int status) { status_ = status; }
  // A watcher hears of no child, as none is started.
  CommandResult Run(std::string_view command, CommandWatcher*) override {
    commands_.emplace_back(command);
    CommandResult result;
    result.status = status_;
    return result;
  }

  // The CP932 lines asked for, in order.
  const std::vector<std::string>& Commands() const { return commands_; }

 private:
  int status_;
  std::vector<std::string> commands_;
};

}  // namespace lvrd
