// Runs the real lvrd_install binary for end-to-end tests, in a temporary
// directory of its own, and collects what a script would see.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace lvrd::testing {

struct InstallerRun {
  int status = -1;
  std::string stderr_text;
  std::string stdout_text;
  std::vector<std::string> transcript;  // JSON lines between the two below
  std::string start;                    // the start record, if written
  std::string end;                      // the end record, if written
  bool hung = false;                    // killed after the time allowed
};

class InstallerSandbox {
 public:
  InstallerSandbox();   // makes a fresh directory with drive/ (drive C) in it
  ~InstallerSandbox();  // removes it

  const std::string& Root() const { return root_; }
  std::string DriveC() const { return root_ + "/drive"; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void WriteFile(const std::string& relative, const std::string& content, bool executable = false);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

  // A copy_lvrd in Root() that writes its arguments, one per line, to
  // batch-args and exits with `status`.
  void WriteRecordingBatch(int status = 0);

  // Runs the installer with LVRD_UI=answers and `answers` as the answer file,
  // in Root(), with LC_ALL=ja_JP.UTF-8 and drive C = DriveC() unless `env`
  // says otherwise (an empty value unsets a variable).
  InstallerRun Run(const std::string& answers, std::map<std::string, std::string> env = {});
  // Same, with the environment exactly as given plus PATH.
  InstallerRun RunRaw(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

  // Run() in two halves, for a test that acts while the installer runs.
  pid_t Start(const std::string& answers, std::map<std::string, std::string> env = {});
  // With `seconds`, a run still going after that long is killed (hung).
  InstallerRun Finish(pid_t pid, int seconds = 0);

 private:
  std::map<std::string, std::string> AnswersEnvironment(const std::string& answers,
                                                        std::map<std::string, std::string> env);
  pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
  std::string root_;
};

// The dialog ids of the transcript's open events, in order.
std::vector<int> OpenedDialogs(const std::vector<std::string>& transcript);
// The "text" of the n-th open event of dialog `idd` (UTF-8, JSON unescaped).
std::string OpenedText(const std::vector<std::string>& transcript, int idd, int nth = 0);

}  // namespace lvrd::testing
