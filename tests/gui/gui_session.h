// What the gui tests drive the real lvrd_install with: an Xvfb of their own,
// a sandbox with drive C and a recording copy_lvrd, xdotool for key presses
// and ImageMagick for screenshots.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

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
  VirtualScreen();
  ~VirtualScreen();
  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }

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

  // Starts the installer on `display` with LVRD_UI=gui (or as `env` says),
  // LVRD_RECORD and LVRD_TRANSCRIPT in the sandbox, LC_ALL=ja_JP.UTF-8.
  void Start(const std::string& display, std::map<std::string, std::string> env = {});
  // Runs `program` instead of the built installer from then on.
  void UseProgram(const std::string& program) { program_ = program; }
  // Runs it to the end with LVRD_UI=answers and `answers`; the exit status.
  int Replay(const std::string& answers);
  // Waits for the started run to end; the exit status, or -1 on a timeout
  // (the process is then killed).
  int Finish(int timeout_ms = 10000);

  std::vector<std::string> Transcript() const;
  // The recorded answer lines, without comments.
  std::string RecordedAnswers() const;
  std::string Stderr() const { return Read("stderr"); }

  // Waits until dialog `idd` has opened for the n-th time (1-based) and a
  // window of ours that was not seen before holds the keyboard; its id, or
  // an empty string on a timeout.
  std::string WaitForDialog(int idd, int nth = 1);
  // Waits until `window` holds the keyboard again.
  bool WaitForFocus(const std::string& window);

  // xdotool on this session's display.
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& utf8);
  void RightClick(const std::string& window, int x, int y);
  // Sends WM_DELETE_WINDOW, as a window manager's close box does.
  void CloseBox(const std::string& window);
  // Saves a screenshot of `window` as `path` (PNG).
  bool Screenshot(const std::string& window, const std::string& path);

  // The screen position and size of `window`; false when it is not there.
  bool Geometry(const std::string& window, WindowGeometry& geometry) const;
  // The mapped windows named `name`, of any program on the display.
  std::vector<std::string> VisibleWindows(const std::string& name) const;

 private:
  std::map<std::string, std::string> ToolEnv() const;
  std::string program_ = LVRD_INSTALL_BINARY;
  std::string FocusedWindow() const;

  std::string root_;
  std::string display_;
  pid_t pid_ = -1;
  std::set<std::string> seen_windows_;
};

// A screenshot in 8-bit grey.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  unsigned char At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool LoadGrey(const std::string& png, GreyImage& image);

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
