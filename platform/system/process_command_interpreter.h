// The command interpreter on Linux: a child process, never a shell.
//
// The child runs in its own process group, gets the terminal's foreground
// while it runs (when the installer had it), sees the installer's standard
// streams (or, while a CommandWatcher watches its output, pipes whose bytes
// are passed on to them) and an environment that carries the drive map.
// SIGINT, SIGTERM and SIGHUP sent to the installer meanwhile are passed on
// to the child's group.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/command_interpreter.h"
#include "platform/system/drive_map.h"
#include "platform/system/environment.h"

namespace lvrd {

// The file a program word names: a word holding '/' is a path as it stands;
// otherwise the first executable regular file of that name in the current
// directory, then in each directory of `search_path` (PATH); failing that,
// the first regular file of that name there without an execute bit. Null
// when there is none.
std::optional<std::string> FindProgram(const std::string& word, const std::string& search_path);

class ProcessCommandInterpreter : public CommandInterpreter {
 public:
  // `environment` is the child's, less any LVRD_DRIVE_ variable, to which
  // the effective map of `drives` is added; its PATH is searched.
  ProcessCommandInterpreter(const DriveMap& drives, const Environment& environment);

  CommandResult Run(std::string_view command, CommandWatcher* watcher) override;

 private:
  std::vector<std::string> child_environment_;
  std::string search_path_;
};

}  // namespace lvrd
