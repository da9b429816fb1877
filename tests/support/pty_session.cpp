/*
 * Runs one program as the child of a fresh pseudo-terminal, keeping the master side in master_ for
 * writing keystrokes and reading output into output_. Start must come first, since it sets master_
 * and pid_, which every other method uses. Output is drained only inside WaitFor, WaitForCount,
 * Type and Finish, so Output() holds just what those calls have read. Finish reaps the child and
 * sets pid_ to -1, so the destructor kills only a child that was never finished.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lvrd::testing {

PtySession::~PtySession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Start(const std::string& program, const std::string& directory,
                       const std::map<std::string, std::string>& environment) {
  // O_NOCTTY keeps the pty from becoming the test process's own terminal; O_CLOEXEC keeps the
  // master out of the exec'd program.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
  std::string slave_name = ptsname(master_);
  // The slave is opened and set up before fork, so the program's first read already sees these
  // modes.
  int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("cannot open " + slave_name);
  struct termios modes;
  tcgetattr(slave, &modes);
  modes.c_lflag |= ICANON | ISIG;
  modes.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  modes.c_oflag &= ~OPOST;
  tcsetattr(slave, TCSANOW, &modes);
  struct winsize size = {25, 80, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);

  std::vector<std::string> storage;
  const char* path = std::getenv("PATH");
  if (!environment.count("PATH")) storage.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  for (const auto& [name, value] : environment) storage.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings in storage, which must not change until execve.
  for (std::string& entry : storage) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    // setsid drops any inherited terminal so TIOCSCTTY can make the slave the controlling one,
    // letting Ctrl+C written to the master reach the program as a signal.
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    // 126 and 127 reach Finish as ordinary exit statuses.
    if (chdir(directory.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(slave);
}

void PtySession::ReadAvailable(int milliseconds) {
  struct pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return;
  char buffer[4096];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got > 0) output_.append(buffer, static_cast<size_t>(got));
}

bool PtySession::WaitForCount(const std::string& text, int count, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int found = 0;
    // Counts overlapping matches in all output so far, earlier waits included: "ababa" holds "aba"
    // twice.
    for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++found;
    if (found >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    ReadAvailable(20);
  }
}

bool PtySession::WaitFor(const std::string& text, int seconds) { return WaitForCount(text, 1, seconds); }

void PtySession::Type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // The line discipline takes a canonical line of at most 4095 bytes at a
    // time; write in pieces and keep reading so neither side blocks.
    ssize_t written = write(master_, bytes.data() + done, std::min<size_t>(bytes.size() - done, 512));
    if (written > 0) done += static_cast<size_t>(written);
    // After a good write, only drain what is already there; after a failed one, give the program
    // up to 20 ms before retrying.
    ReadAvailable(written > 0 ? 0 : 20);
  }
}

int PtySession::Finish(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // Reading while waiting keeps the program from blocking on a full pty buffer as it exits.
    ReadAvailable(10);
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
  }
  pid_ = -1;
  // What the program wrote last.
  for (int i = 0; i < 5; ++i) ReadAvailable(5);
  // A death by signal maps to 128 plus the signal, as a shell reports it: SIGINT gives 130.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace lvrd::testing
