// The parts of a real desktop the gui tests start on their own display: a
// window manager (openbox) and an input method (fcitx5 with anthy), each
// with its configuration in a directory of its own and stopped, by its
// process id, when the object goes away.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace lvrd::guitest {

// A program run in the background with `env` added, its output in `log`.
class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  ~BackgroundProcess() { Stop(); }

  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& log);
  bool Running();
  // SIGTERM, then SIGKILL when it is still there after two seconds.
  void Stop();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A directory of its own under /tmp, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The root window property `name` of `display` as text (xprop's view of it),
// or empty when it is not set.
std::string RootProperty(const std::string& display, const std::string& name);

// openbox with its default configuration, managing `display`.
class WindowManager {
 public:
  // Why it cannot run here, or empty when it can.
  static std::string Missing();
  explicit WindowManager(const std::string& display);
  // True once it has announced itself on the root window.
  bool Started() const { return started_; }

 private:
  ScratchDirectory home_;
  BackgroundProcess process_;
  bool started_ = false;
};

// fcitx5 serving XIM on `display`, anthy next to the US keyboard in its only
// group (Ctrl+Space switches between them). Clients find it with
// XMODIFIERS=@im=fcitx.
class InputMethodServer {
 public:
  static std::string Missing();
  explicit InputMethodServer(const std::string& display);
  bool Started() const { return started_; }
  std::string Log() const;

 private:
  ScratchDirectory home_;
  BackgroundProcess process_;
  bool started_ = false;
};

}  // namespace lvrd::guitest
