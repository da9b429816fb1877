// What the gui tests drive the real lvrd_install with: an Xvfb of their own,
// a sandbox with drive C and a recording copy_lvrd, xdotool for key presses
// and ImageMagick for screenshots.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct _XDisplay;

namespace lvrd {
struct ControlTemplate;
struct DialogTemplate;
}  // namespace lvrd

namespace lvrd::guitest {

// Where a screenshot called `name` is kept: under the build tree, for a
// person to look at after the run.
std::string ScreenshotPath(const std::string& name);

struct Area {
  int x, y, w, h;
};

// The area of `control` in a dialog whose client area is `width` x `height`
// pixels, from the base units that size implies.
Area ControlArea(const DialogTemplate& dialog, const ControlTemplate& control, int width, int height);

// Runs argv with `env` added to this process's environment and waits; the
// exit status, or -1 when it could not run. Standard output in `output`.
int RunTool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            std::string* output = nullptr);

// True when `program` is found on PATH.
bool OnPath(const std::string& program);

// An X server on a display number it picks itself (-displayfd); stopped, and
// only it, when this goes away.
class VirtualScreen {
 public:
  // `size` as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
  explicit VirtualScreen(const std::string& size = "1024x768x24");
  ~VirtualScreen();
  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  // Ends the server, as a user's session ending would.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Where a window is on the screen, and its size.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// One run of lvrd_install in a temporary directory of its own.
class InstallerSession {
 public:
  InstallerSession();
  ~InstallerSession();

  const std::string& Root() const { return root_; }
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Writes a file in the sandbox; `copy_lvrd` there is the batch it runs.
  void Write(const std::string& relative, const std::string& content, bool executable = false);

  // Starts the installer on `display` with LVRD_UI=gui (or as `env` says),
  // LVRD_RECORD and LVRD_TRANSCRIPT in the sandbox, LC_ALL=ja_JP.UTF-8.
  void Start(const std::string& display, std::map<std::string, std::string> env = {});
  // Runs `program` instead of the built installer from then on.
  void UseProgram(const std::string& program) { program_ = program; }
  // Runs it to the end with LVRD_UI=answers and `answers`; the exit status.
  int Replay(const std::string& answers);
  // The running installer's process id.
  pid_t Pid() const { return pid_; }
  // Sends the running installer `signal_number`.
  void Signal(int signal_number);
  // Waits for the started run to end; the exit status, or -1 on a timeout
  // (the process is then killed).
  int Finish(int timeout_ms = 10000);

  std::vector<std::string> Transcript() const;
  // The recorded answer lines, without comments.
  std::string RecordedAnswers() const;
  std::string Stderr() const { return Read("stderr"); }
  std::string Stdout() const { return Read("stdout"); }

  // Waits until dialog `idd` has opened for the n-th time (1-based) and a
  // window of this run that was not seen before holds the keyboard; its id,
  // or an empty string on a timeout.
  std::string WaitForDialog(int idd, int nth = 1);
  // Waits until `window` holds the keyboard again.
  bool WaitForFocus(const std::string& window);
  // From the About box over `welcome`: OK, then Esc on the welcome dialog and
  // Return on the abort notice. The exit status, or -1 (and why, on standard
  // error) when a step did not come.
  int LeaveAboutAndCancel(const std::string& welcome);

  // xdotool on this session's display.
  void Xdotool(const std::vector<std::string>& arguments);
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& utf8);
  void RightClick(const std::string& window, int x, int y);
  // Sends WM_DELETE_WINDOW, as a window manager's close box does.
  void CloseBox(const std::string& window);
  // Saves a screenshot of `window` as `path` (PNG).
  bool Screenshot(const std::string& window, const std::string& path);

  // Saves a screenshot of `window` with the window manager's frame round it.
  bool FramedScreenshot(const std::string& window, const std::string& path);

  // Property `name` of `window` as xprop prints it ("NAME(TYPE) = ..."), or
  // empty when the window has none.
  std::string Property(const std::string& window, const std::string& name) const;
  // The bytes of the 8-bit property `name` of `window`.
  std::string Text(const std::string& window, const std::string& name) const;
  // The 32-bit items of property `name` of `window`.
  std::vector<unsigned long> Items(const std::string& window, const std::string& name) const;
  // Sends the root window the client message `type` about `window`, as a
  // pager or task bar asks the window manager for something; each item of
  // `data` is a number or the name of an atom.
  void AskManager(const std::string& window, const std::string& type, const std::vector<std::string>& data);
  // Does `open` (keys or a click that open a menu) and waits until a new
  // top-level window, the menu, is on the screen: keys sent before it is
  // there reach the dialog instead. False when none came in 10 s.
  bool OpenMenu(const std::function<void()>& open);
  // The top-level windows now mapped, with where they are.
  std::map<std::string, WindowGeometry> MappedTopLevels() const;

  // The screen position and size of `window`; false when it is not there.
  bool Geometry(const std::string& window, WindowGeometry& geometry) const;
  // The mapped windows of this run.
  std::vector<std::string> WindowsOfRun() const;
  // The mapped windows named `name`, of any program on the display.
  std::vector<std::string> VisibleWindows(const std::string& name) const;

 private:
  void GiveCharactersKeys(const std::string& utf8);
  std::map<std::string, std::string> ToolEnv() const;
  std::string program_ = LVRD_INSTALL_BINARY;
  std::string FocusedWindow() const;

  std::string root_;
  std::string display_;
  pid_t pid_ = -1;
  std::set<std::string> seen_windows_;
};

// Every value an atom-list property of a window takes from its creation on
// (atom names joined by spaces), read from the display directly, so that a
// state that lasts a moment is seen too.
class PropertyWatch {
 public:
  PropertyWatch(const std::string& display, const std::string& window, const std::string& name);
  ~PropertyWatch();
  PropertyWatch(const PropertyWatch&) = delete;
  PropertyWatch& operator=(const PropertyWatch&) = delete;
  // Reads changes until `done` holds for the values seen (5 s at most).
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done);
  const std::vector<std::string>& Values() const { return values_; }

 private:
  void ReadValue();
  ::_XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long property_ = 0;
  std::vector<std::string> values_;
};

// A screenshot in 8-bit grey.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  unsigned char At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool LoadGrey(const std::string& png, GreyImage& image);

class InstallerSession;

// Takes screenshots of `window`, kept as `name`, until `test` holds for one
// (5 s at most).
bool WaitForPicture(InstallerSession& session, const std::string& window, const std::string& name,
                    const std::function<bool(const GreyImage&)>& test);

// What the dark pixels of a text area look like: the shapes between blank
// columns, how many differ, and how many are closed boxes (what a font
// without the glyph draws).
struct TextShapes {
  int shapes = 0;
  int distinct = 0;
  int boxes = 0;
};
TextShapes AnalyseText(const GreyImage& image, int x, int y, int w, int h);

}  // namespace lvrd::guitest
