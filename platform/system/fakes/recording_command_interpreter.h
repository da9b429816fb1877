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
  CommandResult Run(std::string_view command) override {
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
