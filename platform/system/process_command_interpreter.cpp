#include "platform/system/process_command_interpreter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/os/ending_signals.h"
#include "platform/system/command_watcher.h"
#include "platform/text/cp932.h"

namespace lvrd {
namespace {

constexpr char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsExecutableFile(const std::string& path) { return IsRegularFile(path) && access(path.c_str(), X_OK) == 0; }

// The interpreter line of a script ("#!/bin/sh -e"): the interpreter and its
// one optional argument, as the kernel reads them. Empty when `path` is no
// script.
std::vector<std::string> InterpreterOf(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  char head[256];
  ssize_t got = read(fd, head, sizeof head - 1);
  close(fd);
  if (got < 2 || head[0] != '#' || head[1] != '!') return {};
  std::string line(head + 2, static_cast<size_t>(got) - 2);
  line = line.substr(0, line.find('\n'));
  const char* blanks = " \t\r";
  size_t start = line.find_first_not_of(blanks);
  if (start == std::string::npos) return {};
  size_t end = line.find_first_of(blanks, start);
  std::vector<std::string> words = {line.substr(start, end == std::string::npos ? end : end - start)};
  if (end != std::string::npos) {
    size_t rest = line.find_first_not_of(blanks, end);
    size_t last = line.find_last_not_of(blanks);
    if (rest != std::string::npos) words.push_back(line.substr(rest, last + 1 - rest));
  }
  return words;
}

// Switches the terminal's foreground to `group`. SIGTTOU is ignored while
// switching, since a background group taking the terminal back receives it.
void GiveTerminalTo(pid_t group) {
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetpgrp(STDIN_FILENO, group);
  sigaction(SIGTTOU, &previous, nullptr);
}

// Signals for the installer while a child runs are passed on to the child's
// group, and say the run was interrupted. Blocked until the group is known,
// so none is lost or sent to group 0 (ourselves).
os::EndingSignals::Options Forwarding() {
  os::EndingSignals::Options options;
  options.blocked = true;
  return options;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The watcher's hand-over of the terminal, for the length of a child.
class ChildHandover {
 public:
  explicit ChildHandover(CommandWatcher* watcher) : watcher_(watcher) {
    if (watcher_) watcher_->ChildStarting();
  }
  ~ChildHandover() {
    if (watcher_) watcher_->ChildEnded();
  }
  ChildHandover(const ChildHandover&) = delete;
  ChildHandover& operator=(const ChildHandover&) = delete;

 private:
  CommandWatcher* watcher_;
};

// The child's standard output and error when somebody watches them (see
// CommandWatcher::WatchesOutput): read through pipes, passed on unchanged
// to the installer's own streams and handed to the watcher.
class WatchedOutput {
 public:
  explicit WatchedOutput(CommandWatcher* watcher) : watcher_(watcher && watcher->WatchesOutput() ? watcher : nullptr) {
    if (!watcher_) return;
    for (int* ends : pipes_) {
      if (pipe2(ends, O_CLOEXEC) != 0) {
        // Unwatched, the output still reaches the installer's streams.
        CloseAll();
        watcher_ = nullptr;
        return;
      }
    }
  }
  ~WatchedOutput() { CloseAll(); }
  WatchedOutput(const WatchedOutput&) = delete;
  WatchedOutput& operator=(const WatchedOutput&) = delete;

  bool Active() const { return watcher_ != nullptr; }

  // In the child before exec, so async-signal-safe: its standard output and
  // error become the pipes.
  void UseInChild() const {
    if (!watcher_) return;
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
      int end = pipes_[stream - 1][1];
      if (end == stream)
        fcntl(end, F_SETFD, 0);
      else
        dup2(end, stream);
    }
  }

  // In the installer once the child exists: only the child writes.
  void CloseChildEnds() {
    for (int* ends : pipes_) Close(ends[1]);
  }

  // Waits for `child`, passing its output on as it comes. Something the
  // child left running may hold the pipes open and write on after it ended:
  // the wait stops when `child` itself has ended, with what was in the pipes
  // by then. The result and `wait_status` are waitpid's.
  pid_t Wait(pid_t child, std::string_view command, int& wait_status) {
    for (int* ends : pipes_) fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    watcher_->OutputStarted(command);
    // Readable once the child has ended; without it, or while a stopped
    // child may need SIGKILL, look every 50 ms.
    int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pid_t waited = 0;
    Stop stop;
    while (waited == 0) {
      watcher_->ProcessEvents();
      if (watcher_->CloseRequested()) stop.Request(child);
      pollfd watch[4];
      nfds_t count = 0;
      for (int* ends : pipes_)
        if (ends[0] >= 0) watch[count++] = {ends[0], POLLIN, 0};
      if (ended >= 0) watch[count++] = {ended, POLLIN, 0};
      if (int wake = watcher_->WakeDescriptor(); wake >= 0) watch[count++] = {wake, POLLIN, 0};
      poll(watch, count, ended >= 0 && !stop.Pending() ? -1 : 50);
      for (int stream = 0; stream < 2; ++stream) Pass(stream);
      waited = waitpid(child, &wait_status, WNOHANG);
      if (waited < 0 && errno == EINTR) waited = 0;
    }
    for (int stream = 0; stream < 2; ++stream) {
      size_t taken = 0;
      ssize_t got;
      while (taken < kDrainLimit && (got = Pass(stream)) > 0) taken += static_cast<size_t>(got);
    }
    if (ended >= 0) close(ended);
    watcher_->OutputEnded();
    return waited;
  }

 private:
  static constexpr size_t kDrainLimit = 1 << 20;

  // Ending a child its watcher no longer wants: SIGHUP to its group first,
  // which a shell and what it runs end on; SIGKILL for one that ignores it.
  class Stop {
   public:
    void Request(pid_t group) {
      auto now = std::chrono::steady_clock::now();
      if (!asked_) {
        asked_ = true;
        deadline_ = now + std::chrono::seconds(5);
        kill(-group, SIGHUP);
      } else if (!killed_ && now >= deadline_) {
        killed_ = true;
        kill(-group, SIGKILL);
      }
    }
    bool Pending() const { return asked_ && !killed_; }

   private:
    bool asked_ = false, killed_ = false;
    std::chrono::steady_clock::time_point deadline_;
  };

  // Reads what is there on stream 0 (output) or 1 (error) and passes it on:
  // the bytes read, 0 at the end, -1 when nothing is there now.
  ssize_t Pass(int stream) {
    int& end = pipes_[stream][0];
    if (end < 0) return 0;
    char buffer[65536];
    ssize_t got = read(end, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      Close(end);
      return 0;
    }
    if (got < 0) return -1;
    WriteAll(stream == 0 ? STDOUT_FILENO : STDERR_FILENO, buffer, static_cast<size_t>(got));
    watcher_->Output(std::string_view(buffer, static_cast<size_t>(got)));
    return got;
  }

  // The installer's own stream gets the bytes the child wrote; one that
  // cannot take them (a closed pipe) loses them, as the child would have.
  static void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t written = write(fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EAGAIN) {
        pollfd ready = {fd, POLLOUT, 0};
        if (poll(&ready, 1, 500) > 0) continue;
      }
      if (written <= 0) return;
      data += written;
      size -= static_cast<size_t>(written);
    }
  }

  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  void CloseAll() {
    for (int* ends : pipes_) Close(ends[0]), Close(ends[1]);
  }

  CommandWatcher* watcher_;
  int pipes_[2][2] = {{-1, -1}, {-1, -1}};
};

CommandResult NotStarted(int error) {
  CommandResult result;
  result.status = kCommandNotRun;
  result.start_error = error;
  return result;
}

// Starts `program` for `command` and waits for it; see CommandInterpreter::Run.
CommandResult RunChild(std::string_view command, const std::string& program, std::vector<std::string>& arguments,
                       std::vector<std::string>& environment, CommandWatcher* watcher) {
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environment);
  int exec_error_pipe[2];
  if (pipe2(exec_error_pipe, O_CLOEXEC) != 0) return NotStarted(errno);

  bool hand_terminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
  WatchedOutput output(watcher);
  std::fflush(nullptr);
  os::EndingSignals forwarding(Forwarding());
  pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    if (hand_terminal) GiveTerminalTo(getpid());
    forwarding.RestoreInChild();
    output.UseInChild();
    execve(program.c_str(), argv.data(), envp.data());
    int exec_errno = errno;
    ssize_t ignored = write(exec_error_pipe[1], &exec_errno, sizeof exec_errno);
    (void)ignored;
    _exit(kCommandNotRun);
  }
  int fork_error = errno;
  close(exec_error_pipe[1]);
  output.CloseChildEnds();
  if (child < 0) {
    close(exec_error_pipe[0]);
    return NotStarted(fork_error);
  }
  // Both sides set the group, so neither the forwarding nor the terminal
  // switch can happen before it exists.
  setpgid(child, child);
  if (hand_terminal) GiveTerminalTo(child);
  forwarding.ForwardTo(child);

  int exec_errno = 0;
  ssize_t got;
  do {
    got = read(exec_error_pipe[0], &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  close(exec_error_pipe[0]);

  int wait_status = 0;
  pid_t waited;
  if (output.Active() && got == 0) {
    waited = output.Wait(child, text::Cp932ToUtf8(command), wait_status);
  } else {
    do {
      waited = waitpid(child, &wait_status, 0);
    } while (waited < 0 && errno == EINTR);
  }

  int wait_error = errno;

  if (hand_terminal) GiveTerminalTo(getpgrp());
  if (got > 0) return NotStarted(exec_errno);
  if (waited < 0) return NotStarted(wait_error);
  CommandResult result;
  result.interrupted_by = forwarding.Pending();
  if (WIFSIGNALED(wait_status)) {
    result.killed_by = WTERMSIG(wait_status);
    result.status = 128 + result.killed_by;
    // Ctrl+C at a terminal the child held reached only the child's group:
    // the user meant the installer too, as a `kill -INT` to it means.
    if (hand_terminal && result.interrupted_by == 0 && result.killed_by == SIGINT) result.interrupted_by = SIGINT;
  } else {
    result.status = WEXITSTATUS(wait_status);
  }
  return result;
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& word, const std::string& search_path) {
  if (word.empty()) return std::nullopt;
  if (word.find('/') != std::string::npos) return word;
  std::vector<std::string> candidates = {"./" + word};
  size_t start = 0;
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    std::string directory = search_path.substr(start, end - start);
    start = end + 1;
    // An empty entry stands for the current directory, already tried.
    if (!directory.empty()) candidates.push_back(directory + "/" + word);
  }
  for (const std::string& candidate : candidates)
    if (IsExecutableFile(candidate)) return candidate;
  // A file that is there without an execute bit (a medium that shows none)
  // is still the one meant: run as a batch, or refused with EACCES.
  for (const std::string& candidate : candidates)
    if (IsRegularFile(candidate)) return candidate;
  return std::nullopt;
}

ProcessCommandInterpreter::ProcessCommandInterpreter(const DriveMap& drives,
                                                     const Environment& environment) {
  Environment child = environment;
  for (auto entry = child.begin(); entry != child.end();) {
    if (entry->first.rfind("LVRD_DRIVE_", 0) == 0)
      entry = child.erase(entry);
    else
      ++entry;
  }
  for (const auto& [name, directory] : drives.ExportedVariables()) child[name] = directory;
  for (const auto& [name, value] : child) child_environment_.push_back(name + "=" + value);
  auto path = environment.find("PATH");
  search_path_ = path == environment.end() ? kDefaultSearchPath : path->second;
}

CommandResult ProcessCommandInterpreter::Run(std::string_view command, CommandWatcher* watcher) {
  std::vector<std::string> words = SplitCommandLine(command);
  if (words.empty()) return NotStarted(ENOENT);
  std::vector<std::string> arguments;
  for (const std::string& word : words) arguments.push_back(text::Cp932ToUtf8(word));
  auto program = FindProgram(arguments[0], search_path_);
  if (!program) return NotStarted(ENOENT);
  // A script without an execute bit is run by its interpreter, as a command
  // interpreter runs a batch file; anything else is left to execve to refuse.
  if (access(program->c_str(), X_OK) != 0 && IsRegularFile(*program)) {
    std::vector<std::string> interpreter = InterpreterOf(*program);
    if (!interpreter.empty()) {
      arguments[0] = *program;
      arguments.insert(arguments.begin(), interpreter.begin(), interpreter.end());
      program = interpreter[0];
    }
  }
  ChildHandover handover(watcher);
  return RunChild(command, *program, arguments, child_environment_, watcher);
}

}  // namespace lvrd
