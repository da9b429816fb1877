// The real installer on a pseudo-terminal of its own, for tests of what a
// person at a plain terminal (or a screen reader reading it) gets. The pty
// is in canonical mode with Ctrl+C and Ctrl+D as usual, but neither echoes
// input nor adds carriage returns, so what is read is the program's own
// bytes.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace lvrd::testing {

class PtySession {
 public:
  PtySession() = default;
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts `program` in `directory` with exactly `environment` (plus PATH).
  void Start(const std::string& program, const std::string& directory,
             const std::map<std::string, std::string>& environment);

  // Waits until the output so far contains `text` (seconds at most).
  bool WaitFor(const std::string& text, int seconds = 10);
  // Waits until `text` occurs `count` times in the output.
  bool WaitForCount(const std::string& text, int count, int seconds = 10);
  void Type(const std::string& bytes);
  // The exit status, or -1 after killing a program still running then.
  int Finish(int seconds = 10);

  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

 private:
  void ReadAvailable(int milliseconds);
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

}  // namespace lvrd::testing
