/*
 * Starts and stops the desktop pieces that gui tests run on a private X display. BackgroundProcess
 * forks a program with a changed environment and its output in a log, and stops it with SIGTERM,
 * then SIGKILL. ScratchDirectory gives each piece a home under /tmp that is removed with it.
 * WindowManager and InputMethodServer each start their program in an isolated environment inside
 * their own scratch home, then poll the display (root properties through xprop, a focus probe,
 * fcitx5's log) and set started_ only once it serves. home_ is declared before process_, so the
 * process is stopped before its home is removed.
 */
#include "tests/gui/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/gui/gui_session.h"
#include "tests/support/text_files.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lvrd::guitest {
namespace {

using Clock = std::chrono::steady_clock;

// Calls ready every 50 ms until it returns true or timeout_ms passes; with a timeout of zero,
// ready is never called and the result is false.
bool WaitUntil(int timeout_ms, const std::function<bool()>& ready) {
  auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// True once the manager gives the focus to a window that asks for it, as it
// does for a new window only after its start-up: the name on the root comes
// before that, and a window mapped in between is never focused.
bool FocusesNewWindows(const std::string& display_name) {
  ::Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  // A 16 by 16 window whose InputHint asks for the keyboard focus.
  Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
  XWMHints hints = {};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, probe, &hints);
  XMapWindow(display, probe);
  XFlush(display);
  bool focused = WaitUntil(500, [&] {
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    return focus == probe;
  });
  XDestroyWindow(display, probe);
  XCloseDisplay(display);
  return focused;
}

// A desktop program's own corner: HOME and the XDG directories in `home`,
// no session bus, so that it never reaches the developer's own desktop.
std::map<std::string, std::string> IsolatedEnvironment(const std::string& display, const std::string& home) {
  // The runtime directory is made owner-only, as the XDG base directory rules require for
  // XDG_RUNTIME_DIR.
  for (const char* dir : {"/config", "/data", "/cache", "/run"}) std::filesystem::create_directories(home + dir);
  chmod((home + "/run").c_str(), 0700);
  // BackgroundProcess::Start unsets a variable whose value is empty, so DBUS_SESSION_BUS_ADDRESS
  // and XMODIFIERS are removed from the child's environment, not set empty.
  return {{"DISPLAY", display},
          {"HOME", home},
          {"XDG_CONFIG_HOME", home + "/config"},
          {"XDG_DATA_HOME", home + "/data"},
          {"XDG_CACHE_HOME", home + "/cache"},
          {"XDG_RUNTIME_DIR", home + "/run"},
          {"DBUS_SESSION_BUS_ADDRESS", ""},
          {"XMODIFIERS", ""},
          {"LC_ALL", "C.UTF-8"}};
}

// The profile fcitx5 reads: one group, the US keyboard first, anthy second.
const char kFcitxProfile[] =
    "[Groups/0]\n"
    "Name=Default\n"
    "Default Layout=us\n"
    "DefaultIM=anthy\n"
    "\n"
    "[Groups/0/Items/0]\n"
    "Name=keyboard-us\n"
    "Layout=\n"
    "\n"
    "[Groups/0/Items/1]\n"
    "Name=anthy\n"
    "Layout=\n"
    "\n"
    "[GroupOrder]\n"
    "0=Default\n";

}  // namespace

bool BackgroundProcess::Start(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& env, const std::string& log) {
  pid_ = fork();
  // A failed fork leaves pid_ negative, so Running and Stop do nothing.
  if (pid_ < 0) return false;
  // In the child, stdin comes from /dev/null and stdout and stderr go to the truncated log; when
  // an open fails, the child keeps the parent's stream.
  if (pid_ == 0) {
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    for (const auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the atexit handlers and the stdio buffers copied from the parent; 127 is the
    // status shells use when a command cannot be run.
    _exit(127);
  }
  // True even when exec then fails: that shows only as the child exiting with 127, which Running
  // sees.
  return true;
}

bool BackgroundProcess::Running() {
  if (pid_ <= 0) return false;
  int status;
  // WNOHANG reaps a child that has exited without blocking; pid_ is reset so that a later call
  // never waits on a process id that may be reused.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void BackgroundProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  pid_t pid = pid_;
  // Gives the process 2000 ms to exit after SIGTERM, reaping it when it does.
  if (!WaitUntil(2000, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_ = -1;
}

ScratchDirectory::ScratchDirectory() {
  char pattern[] = "/tmp/lvrd-desktop-XXXXXX";
  // On failure path_ stays empty, and the constructors that use it return without starting
  // anything.
  if (mkdtemp(pattern)) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string RootProperty(const std::string& display, const std::string& name) {
  std::string output;
  // When xprop fails, the result is empty.
  if (RunTool({"xprop", "-root", name}, {{"DISPLAY", display}, {"LC_ALL", "C.UTF-8"}}, &output) != 0) return {};
  // "NAME(TYPE) = value" or "NAME(TYPE): window id # ..." when set,
  // "NAME:  not found." otherwise.
  size_t type_end = output.find("):");
  if (type_end == std::string::npos) type_end = output.find(") =");
  // For "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x400001" this returns " window id #
  // 0x400001"; for "NAME:  not found." neither form matches and the result is empty.
  return type_end == std::string::npos ? std::string() : output.substr(type_end + 2);
}

std::string WindowManager::Missing() {
  return OnPath("openbox") ? std::string() : "openbox is not installed (apt-get install openbox)";
}

WindowManager::WindowManager(const std::string& display) {
  if (!Missing().empty() || home_.Path().empty()) return;
  if (!process_.Start({"openbox", "--sm-disable"}, IsolatedEnvironment(display, home_.Path()),
                      home_.Path() + "/openbox.log"))
    return;
  // A manager names its check window on the root once it manages the screen.
  started_ = WaitUntil(10000, [&] {
    // The manager must still run, have named its check window, and focus a probe window within
    // each 10 s attempt.
    return process_.Running() && !RootProperty(display, "_NET_SUPPORTING_WM_CHECK").empty() &&
           FocusesNewWindows(display);
  });
}

std::string InputMethodServer::Missing() {
  if (!OnPath("fcitx5")) return "fcitx5 is not installed (apt-get install fcitx5 fcitx5-anthy)";
  // fcitx5 alone is not enough: the anthy engine's addon file must be readable too.
  if (access("/usr/share/fcitx5/addon/anthy.conf", R_OK) == 0) return {};
  return "fcitx5's anthy engine is not installed (apt-get install fcitx5-anthy)";
}

InputMethodServer::InputMethodServer(const std::string& display) {
  if (!Missing().empty() || home_.Path().empty()) return;
  auto env = IsolatedEnvironment(display, home_.Path());
  std::filesystem::create_directories(home_.Path() + "/config/fcitx5");
  // Written before the start, so fcitx5 reads this profile from XDG_CONFIG_HOME/fcitx5 when it
  // starts.
  std::ofstream(home_.Path() + "/config/fcitx5/profile") << kFcitxProfile;
  // classicui shows the pre-edit and the candidates next to the caret.
  if (!process_.Start({"fcitx5", "-D", "--disable=all", "--enable=xcb,xim,keyboard,anthy,classicui"}, env,
                      home_.Path() + "/fcitx5.log"))
    return;
  started_ = WaitUntil(15000, [&] {
    // Both are needed: fcitx5 announces XIM on the root before the log says anthy has loaded.
    return process_.Running() && RootProperty(display, "XIM_SERVERS").find("@server=fcitx") != std::string::npos &&
           Log().find("Loaded addon anthy") != std::string::npos;
  });
}

// Reads the log afresh on each call, so the wait loop sees the file as it grows.
std::string InputMethodServer::Log() const { return lvrd::testing::ReadWholeFile(home_.Path() + "/fcitx5.log"); }

}  // namespace lvrd::guitest
