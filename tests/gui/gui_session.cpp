/*
 * Drives the built installer as a user would and checks the result. A private Xvfb hosts the run.
 * Each InstallerSession sandbox is a temporary directory whose environment puts drive C, the
 * transcript, the record file and HOME inside it, and the installer's exit is awaited by polling
 * waitpid. External tools (xdotool, xprop, import, convert) run through RunTool on the session's
 * display, while properties, geometry, the keymap and client messages go over a short Xlib
 * connection opened and closed in each call. WaitForDialog pairs "open" records in the transcript
 * with the focused window, and remembers returned ids so that each dialog instance is handed out
 * once. Screenshots are turned into grey pixels and split by AnalyseText into lines, then shapes.
 */
#include "tests/gui/gui_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/text/utf8.h"
#include "platform/window/resources.h"
#include "tests/support/text_files.h"

namespace lvrd::guitest {
namespace {

using Clock = std::chrono::steady_clock;
// Sleep between polls in Finish, WaitForDialog, WaitForFocus and OpenMenu; a 10 s wait at this
// rate is about 500 polls.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// True once strictly more than `timeout_ms` has passed; steady_clock keeps wall-clock changes from
// stretching or cutting a wait.
bool TimedOut(Clock::time_point start, int timeout_ms) {
  return Clock::now() - start > std::chrono::milliseconds(timeout_ms);
}

// The pointers borrow the strings of `argv`, so that vector must stay alive until the exec; the
// trailing null ends the list as execvp requires.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  for (const std::string& arg : argv) result.push_back(const_cast<char*>(arg.c_str()));
  result.push_back(nullptr);
  return result;
}

// Called only in a forked child, so only the child's environment changes. An empty value removes
// the variable rather than setting it empty, which is how Replay runs with no DISPLAY at all.
void ApplyEnv(const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
}

// A client message of `type` about `window` (its decimal id), with no data yet.
XEvent ClientMessageAbout(::Display* display, const std::string& window, const std::string& type) {
  XEvent event;
  // Zeroing leaves unused fields and the five data longs at 0, so callers fill only what they
  // need; format 32 makes data.l the meaningful view.
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  // A string that is not a decimal number yields window 0.
  event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
  event.xclient.message_type = XInternAtom(display, type.c_str(), False);
  event.xclient.format = 32;
  return event;
}

// On failure to open, `fd` is left as it was; closing `file` after dup2 leaves `fd` as the only
// descriptor for the file.
void RedirectTo(int fd, const std::string& path) {
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file >= 0) {
    dup2(file, fd);
    close(file);
  }
}

// The temporary stream is destroyed, and so flushed and closed, before chmod runs; 0755 lets the
// sandbox's batch be executed as a script.
void WriteFile(const std::string& path, const std::string& content, bool executable = false) {
  std::ofstream(path, std::ios::binary) << content;
  if (executable) chmod(path.c_str(), 0755);
}

// Only trailing newlines and spaces go, e.g. "4194313\n" from xdotool becomes "4194313"; leading
// whitespace stays.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Records its arguments one a line, as the real batch would receive them.
const char kRecordingBatch[] =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$LVRD_TEST_ROOT/batch-args\"\n"
    "exit 0\n";

}  // namespace

// The directory is created on every call and an existing one is left alone; name "welcome" gives
// <build>/tests/gui/screenshots/welcome.png.
std::string ScreenshotPath(const std::string& name) {
  std::string dir = std::string(LVRD_BINARY_DIR) + "/tests/gui/screenshots";
  std::filesystem::create_directories(dir);
  return dir + "/" + name + ".png";
}

// A horizontal dialog unit is base_x/4 pixels and a vertical one base_y/8, with the base rounded
// first. Example: dialog.cx 200 and width 300 give base_x 6, so control.x 10 becomes
// lround(10*6/4) = 15; dialog.cy 100 and height 150 give base_y 12, so control.y 8 becomes 12.
Area ControlArea(const DialogTemplate& dialog, const ControlTemplate& control, int width, int height) {
  double base_x = std::round(4.0 * width / dialog.cx);
  double base_y = std::round(8.0 * height / dialog.cy);
  auto px = [&](int units, double base, int per) { return static_cast<int>(std::lround(units * base / per)); };
  return Area{px(control.x, base_x, 4), px(control.y, base_y, 8), px(control.cx, base_x, 4),
              px(control.cy, base_y, 8)};
}

int RunTool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            std::string* output) {
  // Standard output comes back through this pipe; standard error is discarded in the child.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  // Child: `env` goes on top of the inherited environment. A failed exec exits 127, which the
  // caller sees as status 127, not -1.
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    RedirectTo(STDERR_FILENO, "/dev/null");
    ApplyEnv(env);
    std::vector<char*> args = Argv(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write end so that read sees end of file once the child side closes. The
  // pipe is drained fully before waitpid, because a child blocked on a full pipe would never exit.
  close(pipe_fds[1]);
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = text;
  // -1 also covers a child ended by a signal, besides a failed pipe or fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PATH is split on ':' and each non-empty directory is checked for an executable `program`; with
// PATH unset, /usr/bin and /bin are tried.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// If Xvfb is not on PATH or the pipe fails, display_ stays empty and Started() is false.
VirtualScreen::VirtualScreen(const std::string& size) {
  if (!OnPath("Xvfb")) return;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  pid_ = fork();
  // With -displayfd, Xvfb writes its display number to the pipe's write end; -noreset keeps it
  // from resetting when its last client disconnects.
  if (pid_ == 0) {
    close(pipe_fds[0]);
    RedirectTo(STDOUT_FILENO, "/dev/null");
    RedirectTo(STDERR_FILENO, "/dev/null");
    std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Closing the parent's write end lets poll report POLLHUP, and read return 0, if Xvfb exits
  // without writing.
  close(pipe_fds[1]);
  if (pid_ < 0) {
    close(pipe_fds[0]);
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  // One byte at a time, up to a newline, end of file, a read error or 10 s; the 200 ms poll
  // timeout lets the deadline be checked. Bytes "99\n" give number "99" and display ":99".
  pollfd wait_for{pipe_fds[0], POLLIN, 0};
  auto start = Clock::now();
  while (!TimedOut(start, 10000) && poll(&wait_for, 1, 200) >= 0) {
    char c;
    if (!(wait_for.revents & (POLLIN | POLLHUP))) continue;
    if (read(pipe_fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipe_fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() { Stop(); }

// SIGTERM, then a blocking wait; pid_ becomes -1 so the destructor's second Stop does nothing.
void VirtualScreen::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

// mkdtemp replaces the X's and creates the directory. copy_lvrd is the recording script, which
// writes each argument on a line to batch-args under LVRD_TEST_ROOT.
InstallerSession::InstallerSession() {
  char pattern[] = "/tmp/lvrd-gui-test-XXXXXX";
  if (mkdtemp(pattern)) root_ = pattern;
  std::filesystem::create_directory(root_ + "/drive");
  WriteFile(root_ + "/copy_lvrd", kRecordingBatch, true);
}

// A run not yet reaped is killed so it cannot outlive the test; the error_code overload keeps a
// failed removal from throwing out of the destructor.
InstallerSession::~InstallerSession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::string InstallerSession::Read(const std::string& relative) const {
  return lvrd::testing::ReadWholeFile(root_ + "/" + relative);
}

void InstallerSession::Write(const std::string& relative, const std::string& content, bool executable) {
  WriteFile(root_ + "/" + relative, content, executable);
}

bool InstallerSession::Exists(const std::string& relative) const {
  return std::filesystem::exists(root_ + "/" + relative);
}

// Defaults first, then `env` wins by name: Replay's {"DISPLAY", ""} replaces the display, and
// ApplyEnv then unsets it. The LVRD_ANSWERS default of "" likewise means unset.
void InstallerSession::Start(const std::string& display, std::map<std::string, std::string> env) {
  display_ = display;
  std::map<std::string, std::string> all = {
      {"DISPLAY", display},
      {"LVRD_UI", "gui"},
      {"LVRD_DRIVE_C", root_ + "/drive"},
      {"LVRD_TRANSCRIPT", root_ + "/transcript.jsonl"},
      {"LVRD_RECORD", root_ + "/record.txt"},
      {"LVRD_ANSWERS", ""},
      {"LC_ALL", "ja_JP.UTF-8"},
      {"LVRD_TEST_ROOT", root_},
      {"HOME", root_},
      // Under AddressSanitizer: what FLTK's fonts keep is no leak of ours.
      {"LSAN_OPTIONS", "suppressions=" LVRD_SOURCE_DIR "/tests/gui/lsan_suppressions.txt:print_suppressions=0"},
  };
  for (const auto& [name, value] : env) all[name] = value;
  pid_ = fork();
  if (pid_ == 0) {
    // The working directory is the sandbox, so relative paths the installer uses land there; the
    // child exits 127 if that fails.
    if (chdir(root_.c_str()) != 0) _exit(127);
    // Standard input reads /dev/null, so the run can never wait for terminal input.
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    RedirectTo(STDOUT_FILENO, root_ + "/stdout");
    RedirectTo(STDERR_FILENO, root_ + "/stderr");
    ApplyEnv(all);
    execl(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

// answers.txt is overwritten each time, and recording is turned off for the replay; Finish uses
// its default 10 s limit.
int InstallerSession::Replay(const std::string& answers) {
  WriteFile(root_ + "/answers.txt", answers);
  Start("", {{"LVRD_UI", "answers"},
             {"LVRD_ANSWERS", root_ + "/answers.txt"},
             {"LVRD_RECORD", ""},
             {"DISPLAY", ""}});
  return Finish();
}

void InstallerSession::Signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

// Polls with WNOHANG every 20 ms. pid_ is cleared on every path, so a second Finish returns -1 at
// once.
int InstallerSession::Finish(int timeout_ms) {
  if (pid_ <= 0) return -1;
  auto start = Clock::now();
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (TimedOut(start, timeout_ms)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  pid_ = -1;
  // A signal death is reported as 128 plus the signal, as shells do: SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// rfind(prefix, 0) == 0 is a prefix test, so only lines that start with the start record are
// dropped.
std::vector<std::string> InstallerSession::Transcript() const {
  std::vector<std::string> lines;
  std::stringstream content(Read("transcript.jsonl"));
  std::string line;
  while (std::getline(content, line)) {
    // The start record names the host and the time: no replay gives the same.
    if (line.empty() || line.rfind("{\"event\":\"start\"", 0) == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// Lines starting with '#' count as comments; each kept line gets its own newline back.
std::string InstallerSession::RecordedAnswers() const {
  std::string answers;
  std::stringstream content(Read("record.txt"));
  std::string line;
  while (std::getline(content, line))
    if (!line.empty() && line[0] != '#') answers += line + "\n";
  return answers;
}

// Before Start, display_ is empty, so ApplyEnv removes DISPLAY from the tool's environment.
std::map<std::string, std::string> InstallerSession::ToolEnv() const {
  // xdotool matches and types UTF-8 only in a UTF-8 locale.
  return {{"DISPLAY", display_}, {"LC_ALL", "C.UTF-8"}};
}

// Empty when xdotool fails; otherwise the decimal id with its newline trimmed.
std::string InstallerSession::FocusedWindow() const {
  std::string output;
  if (RunTool({"xdotool", "getwindowfocus"}, ToolEnv(), &output) != 0) return {};
  return Trim(output);
}

std::string InstallerSession::WaitForDialog(int idd, int nth) {
  // The trailing comma keeps idd 13 from matching records of idd 130.
  std::string marker = "{\"event\":\"open\",\"idd\":" + std::to_string(idd) + ",";
  auto start = Clock::now();
  while (!TimedOut(start, 10000)) {
    int opened = 0;
    for (const std::string& line : Transcript())
      if (line.rfind(marker, 0) == 0) ++opened;
    if (opened >= nth) {
      // The window is accepted only when its id is not empty, "0" or "1", it was not returned
      // before, and its _NET_WM_PID is exactly this run's pid.
      std::string window = FocusedWindow();
      // Under a window manager the keyboard may rest on one of its windows
      // for a moment: only a window of this run counts.
      if (!window.empty() && window != "0" && window != "1" && !seen_windows_.count(window) &&
          Items(window, "_NET_WM_PID") == std::vector<unsigned long>{static_cast<unsigned long>(pid_)}) {
        seen_windows_.insert(window);
        return window;
      }
    }
    int status;
    // If the run has ended, it is reaped here and pid_ cleared, so a later Finish returns -1
    // rather than its exit status.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return {};
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // What a failing test needs to tell a slow program from a lost focus.
  int opened = 0;
  for (const std::string& line : Transcript())
    if (line.rfind(marker, 0) == 0) ++opened;
  std::fprintf(stderr, "dialog %d: opened %d time(s), wanted %d; the focus is on window '%s'\n", idd, opened, nth,
               FocusedWindow().c_str());
  return {};
}

// Each step waits for the one before it; the 130 dialog must be a window not seen before, which
// seen_windows_ ensures.
int InstallerSession::LeaveAboutAndCancel(const std::string& welcome) {
  Keys({"Return"});
  if (!WaitForFocus(welcome)) {
    std::fprintf(stderr, "the welcome dialog did not get the focus back\n");
    return -1;
  }
  Keys({"Escape"});
  if (WaitForDialog(130).empty()) return -1;
  Keys({"Return"});
  return Finish();
}

bool InstallerSession::WaitForFocus(const std::string& window) {
  auto start = Clock::now();
  while (!TimedOut(start, 10000)) {
    if (FocusedWindow() == window) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

// The tool's exit status is ignored, as in Keys, Type and RightClick.
void InstallerSession::Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunTool(argv, ToolEnv());
}

// 30 ms between keys; each entry is a key name as xdotool key takes it, such as "Return" or
// "Escape".
void InstallerSession::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  RunTool(argv, ToolEnv());
}

// Keys are bound first, so every character xdotool types is already in the keymap.
void InstallerSession::Type(const std::string& utf8) {
  GiveCharactersKeys(utf8);
  RunTool({"xdotool", "type", "--delay", "30", utf8}, ToolEnv());
}

// xdotool types a character the keymap lacks by remapping a spare key for
// one press and mapping it back at once; a program that reads the first
// change late (a loaded machine) fetches the keymap as it is after, and sees
// another key. Keys of their own, kept for the session, leave nothing to race.
void InstallerSession::GiveCharactersKeys(const std::string& utf8) {
  std::set<KeySym> wanted;
  for (char32_t c : lvrd::text::DecodeUtf8(utf8))
    if (c >= 0x80) wanted.insert(c < 0x100 ? c : 0x01000000 | c);
  if (wanted.empty()) return;
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return;
  int first = 0, last = 0, per_key = 0;
  XDisplayKeycodes(display, &first, &last);
  KeySym* map = XGetKeyboardMapping(display, first, last - first + 1, &per_key);
  // Any keysym already bound on any keycode needs no key of its own.
  for (int code = first; code <= last; ++code)
    for (int i = 0; i < per_key; ++i) wanted.erase(map[(code - first) * per_key + i]);
  // From the highest keycode down, only keycodes with no symbol at all are taken, one wanted
  // keysym each; once they run out, the remaining characters stay unbound.
  for (int code = last; code >= first && !wanted.empty(); --code) {
    KeySym* syms = map + (code - first) * per_key;
    if (std::any_of(syms, syms + per_key, [](KeySym sym) { return sym != NoSymbol; })) continue;
    KeySym sym = *wanted.begin();
    wanted.erase(wanted.begin());
    // The same keysym in the first two columns makes the key give the character with or without
    // Shift.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(display, code, 2, both, 1);
  }
  XFree(map);
  // XSync makes the server apply the new mapping before xdotool runs.
  XSync(display, False);
  XCloseDisplay(display);
}

// Coordinates are relative to `window`; button 3 is the right button.
void InstallerSession::RightClick(const std::string& window, int x, int y) {
  RunTool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
           "3"},
          ToolEnv());
}

void InstallerSession::CloseBox(const std::string& window) {
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return;
  // Sent to the window itself with an empty event mask, so it reaches the client that created the
  // window; l[1] is the timestamp.
  XEvent event = ClientMessageAbout(display, window, "WM_PROTOCOLS");
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // XCloseDisplay flushes the queued event before closing the connection.
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

// Tool failures return false at once.
bool InstallerSession::Screenshot(const std::string& window, const std::string& path) {
  // Taken in the sandbox, so that runs side by side never share a file, and
  // again until steady: the window may be mapped but not yet painted.
  std::string shot = root_ + "/screenshot.png";
  std::string previous;
  // Up to 20 captures 50 ms apart. Success needs two consecutive raw RGB dumps to be equal, so at
  // least two captures are taken.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (RunTool({"import", "-window", window, shot}, ToolEnv()) != 0) return false;
    std::string now;
    if (RunTool({"convert", shot, "-depth", "8", "rgb:-"}, {}, &now) != 0) return false;
    if (now == previous) {
      std::error_code error;
      std::filesystem::copy_file(shot, path, std::filesystem::copy_options::overwrite_existing, error);
      return !error;
    }
    previous = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A single capture; -frame takes in the window manager's frame.
bool InstallerSession::FramedScreenshot(const std::string& window, const std::string& path) {
  std::string shot = root_ + "/framed.png";
  if (RunTool({"import", "-frame", "-window", window, shot}, ToolEnv()) != 0) return false;
  std::error_code error;
  std::filesystem::copy_file(shot, path, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// xprop reports a missing property or atom in its output, and that output is mapped to an empty
// string.
std::string InstallerSession::Property(const std::string& window, const std::string& name) const {
  std::string output;
  if (RunTool({"xprop", "-id", window, name}, ToolEnv(), &output) != 0) return {};
  if (output.find("not found") != std::string::npos || output.find("no such atom") != std::string::npos)
    return {};
  return Trim(output);
}

std::string InstallerSession::Text(const std::string& window, const std::string& name) const {
  std::string text;
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return text;
  // long_length 1 << 16 counts 32-bit units, so up to 256 KiB is read. Only format 8 is kept,
  // where `count` is the number of bytes.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, std::strtoul(window.c_str(), nullptr, 10), XInternAtom(display, name.c_str(), False),
                         0, 1 << 16, False, AnyPropertyType, &type, &format, &count, &left, &data) == Success &&
      data && format == 8)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  XCloseDisplay(display);
  return text;
}

// Up to 1 << 20 items; anything that is not format 32 gives an empty vector.
std::vector<unsigned long> InstallerSession::Items(const std::string& window, const std::string& name) const {
  std::vector<unsigned long> items;
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return items;
  Atom property = XInternAtom(display, name.c_str(), False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, std::strtoul(window.c_str(), nullptr, 10), property, 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &left, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* values = reinterpret_cast<const long*>(data);
    // Masking drops sign extension: a stored -1 comes back as 0xFFFFFFFF.
    for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<unsigned long>(values[i]) & 0xFFFFFFFFul);
  }
  if (data) XFree(data);
  XCloseDisplay(display);
  return items;
}

// Items beyond five are dropped. An item starting with a digit or '-' goes through atol; any other
// item is interned as an atom name. For example, {"1", "_NET_WM_STATE_ABOVE"} sets l[0] to 1 and
// l[1] to that atom.
void InstallerSession::AskManager(const std::string& window, const std::string& type,
                                  const std::vector<std::string>& data) {
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return;
  XEvent event = ClientMessageAbout(display, window, type);
  for (size_t i = 0; i < data.size() && i < 5; ++i) {
    bool number = !data[i].empty() && (std::isdigit(static_cast<unsigned char>(data[i][0])) || data[i][0] == '-');
    event.xclient.data.l[i] = number ? std::atol(data[i].c_str())
                                     : static_cast<long>(XInternAtom(display, data[i].c_str(), False));
  }
  // The root window with the substructure masks is the route by which EWMH client messages reach
  // the window manager.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XCloseDisplay(display);
}

// Only an id absent from the snapshot counts, and one that maps and unmaps between two 20 ms polls
// can be missed.
bool InstallerSession::OpenMenu(const std::function<void()>& open) {
  std::map<std::string, WindowGeometry> before = MappedTopLevels();
  open();
  auto start = Clock::now();
  while (!TimedOut(start, 10000)) {
    for (const auto& entry : MappedTopLevels())
      if (!before.count(entry.first)) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

// Only direct children of the root that are IsViewable are kept, keyed by decimal id. Under a
// reparenting window manager these are frame windows, not client ids.
std::map<std::string, WindowGeometry> InstallerSession::MappedTopLevels() const {
  std::map<std::string, WindowGeometry> windows;
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return windows;
  ::Window root = DefaultRootWindow(display), parent = None, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        windows[std::to_string(children[i])] = {attributes.x, attributes.y, attributes.width, attributes.height};
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return windows;
}

bool InstallerSession::Geometry(const std::string& window, WindowGeometry& geometry) const {
  // Asked of the server: xdotool counts a window manager's frame offset twice.
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return false;
  ::Window id = std::strtoul(window.c_str(), nullptr, 10), child = None;
  XWindowAttributes attributes;
  int x = 0, y = 0;
  // Origin (0,0) of the window is translated into root coordinates, so the position is the client
  // area's own on-screen corner whatever frame holds it.
  bool found = XGetWindowAttributes(display, id, &attributes) &&
               XTranslateCoordinates(display, id, attributes.root, 0, 0, &x, &y, &child);
  if (found) geometry = {x, y, attributes.width, attributes.height};
  XCloseDisplay(display);
  return found;
}

// Ids are found by _NET_WM_PID, one per output line; the list is empty when no run is going.
std::vector<std::string> InstallerSession::WindowsOfRun() const {
  if (pid_ <= 0) return {};
  std::string output;
  RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_)}, ToolEnv(), &output);
  return lvrd::testing::NonEmptyLines(output);
}

// `name` is anchored with ^ and $ as a regular expression, so any regex characters in it keep
// their meaning.
std::vector<std::string> InstallerSession::VisibleWindows(const std::string& name) const {
  std::string output;
  RunTool({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, ToolEnv(), &output);
  return lvrd::testing::NonEmptyLines(output);
}

PropertyWatch::PropertyWatch(const std::string& display, const std::string& window, const std::string& name) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) return;
  window_ = std::strtoul(window.c_str(), nullptr, 10);
  property_ = XInternAtom(display_, name.c_str(), False);
  // Property changes are selected, and synced, before the first read, so every change after that
  // read arrives as an event.
  XSelectInput(display_, window_, PropertyChangeMask);
  XSync(display_, False);
  ReadValue();
}

PropertyWatch::~PropertyWatch() {
  if (display_) XCloseDisplay(display_);
}

// Up to 1024 atoms, read as XA_ATOM. An absent property or one of another type records an empty
// string, and an unknown atom records "?".
void PropertyWatch::ReadValue() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(display_, window_, property_, 0, 1024, False, XA_ATOM, &type, &format, &count, &left,
                         &data) == Success &&
      data && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* atom_name = XGetAtomName(display_, atoms[i]);
      if (!value.empty()) value += ' ';
      value += atom_name ? atom_name : "?";
      if (atom_name) XFree(atom_name);
    }
  }
  if (data) XFree(data);
  // A value is appended on every notification, even one equal to the last, so values_ keeps each
  // change in order.
  values_.push_back(value);
}

// Returns false at once when the display did not open.
bool PropertyWatch::WaitFor(const std::function<bool(const std::vector<std::string>&)>& done) {
  if (!display_) return false;
  auto start = Clock::now();
  while (!done(values_)) {
    if (TimedOut(start, 5000)) return false;
    // Events already in Xlib's queue would not wake poll, so the queue is drained before waiting
    // on the connection for up to 50 ms.
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == PropertyNotify && event.xproperty.atom == property_) ReadValue();
    }
    pollfd wait_for{ConnectionNumber(display_), POLLIN, 0};
    poll(&wait_for, 1, 50);
  }
  return true;
}

// ImageMagick writes binary PGM, e.g. "P5\n4 2\n255\n" followed by 8 pixel bytes; only maxval 255
// is accepted.
bool LoadGrey(const std::string& png, GreyImage& image) {
  std::string data;
  if (RunTool({"convert", png, "-colorspace", "Gray", "-depth", "8", "pgm:-"}, {}, &data) != 0)
    return false;
  std::istringstream header(data);
  std::string magic;
  int max_value = 0;
  header >> magic >> image.width >> image.height >> max_value;
  if (magic != "P5" || image.width <= 0 || image.height <= 0 || max_value != 255) return false;
  // tellg stands just past "255"; one whitespace byte separates the header from the pixels, hence
  // the +1.
  size_t offset = static_cast<size_t>(header.tellg()) + 1;
  size_t size = static_cast<size_t>(image.width) * image.height;
  if (data.size() < offset + size) return false;
  image.pixels.assign(data.begin() + offset, data.begin() + offset + size);
  return true;
}

// Each attempt overwrites the same file, so the last picture tried stays for inspection. An
// attempt's Screenshot may itself take up to 20 captures, so the total can exceed 5 s.
bool WaitForPicture(InstallerSession& session, const std::string& window, const std::string& name,
                    const std::function<bool(const GreyImage&)>& test) {
  std::string path = ScreenshotPath(name);
  auto start = Clock::now();
  while (!TimedOut(start, 5000)) {
    GreyImage image;
    if (session.Screenshot(window, path) && LoadGrey(path, image) && test(image)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

namespace {

// Shapes between blank columns within rows y0..y1 (one line of text).
void AnalyseLine(const GreyImage& image, int x0, int x1, int y0, int y1, TextShapes& result,
                 std::set<std::string>& patterns) {
  // A pixel is ink when its grey value is below 110 of 255; row y1 is excluded.
  auto dark = [&](int px, int py) { return image.At(px, py) < 110; };
  auto column_has_ink = [&](int px) {
    for (int py = y0; py < y1; ++py)
      if (dark(px, py)) return true;
    return false;
  };
  // A shape is a maximal run of inked columns; two glyphs with no blank column between them make
  // one shape.
  for (int px = x0; px < x1;) {
    if (!column_has_ink(px)) {
      ++px;
      continue;
    }
    int left = px;
    while (px < x1 && column_has_ink(px)) ++px;
    int right = px - 1;
    // Tight vertical bounds of the ink within the run, starting from an empty range.
    int top = y1, bottom = y0 - 1;
    for (int cx = left; cx <= right; ++cx)
      for (int cy = y0; cy < y1; ++cy)
        if (dark(cx, cy)) top = std::min(top, cy), bottom = std::max(bottom, cy);
    int ink = 0;
    for (int cx = left; cx <= right; ++cx)
      for (int cy = top; cy <= bottom; ++cy) ink += dark(cx, cy);
    // Single dots are the focus rectangle's, not text.
    if (ink <= 2) continue;
    // Size plus a row-by-row bitmap, so identical glyphs give identical patterns. A shape 3 wide
    // and 2 high gives "2x1:" and six characters, because the size is written as right - left and
    // bottom - top.
    std::string pattern = std::to_string(right - left) + "x" + std::to_string(bottom - top) + ":";
    for (int cy = top; cy <= bottom; ++cy)
      for (int cx = left; cx <= right; ++cx) pattern += dark(cx, cy) ? '#' : '.';
    ++result.shapes;
    patterns.insert(pattern);
    // A closed outline: every edge of the shape's box almost fully inked.
    int width = right - left + 1, height = bottom - top + 1;
    // Boxes need at least 4 columns and 6 rows.
    if (width < 4 || height < 6) continue;
    auto inked_row = [&](int cy) {
      int n = 0;
      for (int cx = left; cx <= right; ++cx) n += dark(cx, cy);
      // At least 90% of the edge must be ink: for a width of 10, n*10 >= 90 needs n >= 9.
      return n * 10 >= width * 9;
    };
    auto inked_column = [&](int cx) {
      int n = 0;
      for (int cy = top; cy <= bottom; ++cy) n += dark(cx, cy);
      return n * 10 >= height * 9;
    };
    // Every shape counted in `boxes` is also counted in `shapes`.
    if (inked_row(top) && inked_row(bottom) && inked_column(left) && inked_column(right))
      ++result.boxes;
  }
}

}  // namespace

// The area is clamped to the image, so an area outside it yields all zeros.
TextShapes AnalyseText(const GreyImage& image, int x, int y, int w, int h) {
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(image.width, x + w), y1 = std::min(image.height, y + h);
  auto row_has_ink = [&](int py) {
    for (int px = x0; px < x1; ++px)
      if (image.At(px, py) < 110) return true;
    return false;
  };
  TextShapes result;
  std::set<std::string> patterns;
  // Lines first, between blank rows, so that shapes of two lines never merge.
  for (int py = y0; py < y1;) {
    // Blank rows separate lines; each band of inked rows is analysed as one line.
    if (!row_has_ink(py)) {
      ++py;
      continue;
    }
    int top = py;
    while (py < y1 && row_has_ink(py)) ++py;
    AnalyseLine(image, x0, x1, top, py, result, patterns);
  }
  // Patterns are gathered across all lines, so a glyph repeated on two lines counts once.
  result.distinct = static_cast<int>(patterns.size());
  return result;
}

}  // namespace lvrd::guitest
