// The real lvrd_install on a desktop like a user's: a window manager
// (openbox) and, where a test needs one, a Japanese input method (fcitx5
// with anthy), each on an Xvfb of the test's own.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "res/installer_resources.h"
#include "tests/gui/desktop.h"
#include "tests/gui/gui_session.h"
#include "tests/support/text_files.h"

namespace {

using lvrd::guitest::Area;
using lvrd::guitest::GreyImage;
using lvrd::guitest::WaitForPicture;
using lvrd::guitest::InputMethodServer;
using lvrd::guitest::InstallerSession;
using lvrd::guitest::PropertyWatch;
using lvrd::guitest::VirtualScreen;
using lvrd::guitest::WindowGeometry;
using lvrd::guitest::WindowManager;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

// What the talking batch leaves running is stopped by its process id.
struct LeftBehind {
  InstallerSession& gui;
  ~LeftBehind() {
    std::string pid = gui.Read("left-behind");
    if (!pid.empty()) kill(std::stoi(pid), SIGKILL);
  }
};

// Waits until the manager has put `window` in `state` (Normal, Iconic).
bool WaitForState(const InstallerSession& session, const std::string& window, const std::string& state) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    if (session.Property(window, "WM_STATE").find("window state: " + state) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits until the process `pid` is stopped by a signal.
bool WaitUntilStopped(pid_t pid) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::string stat = lvrd::testing::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) state ...": the name may hold anything but a last ')'.
    size_t name_end = stat.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Waits until fcitx5's pre-edit window is `shown` (or hidden).
bool WaitForPreEdit(const InstallerSession& gui, bool shown, int timeout_ms = 5000) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    if (gui.VisibleWindows("Fcitx5 Input Window").empty() != shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Converts what is composed in the directory box and commits it, presses OK,
// and goes through the install to its end.
void ConvertOkAndFinish(InstallerSession& gui) {
  gui.Keys({"space", "Return"});
  gui.Keys({"Return"});
  ASSERT_FALSE(gui.WaitForDialog(132).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  ASSERT_FALSE(gui.WaitForDialog(106).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    std::string missing = WindowManager::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    screen_ = std::make_unique<VirtualScreen>();
    ASSERT_TRUE(screen_->Started()) << "Xvfb did not start";
    manager_ = std::make_unique<WindowManager>(Display());
    ASSERT_TRUE(manager_->Started()) << "openbox did not start";
  }

  std::string Display() const { return screen_->Display(); }

  std::unique_ptr<VirtualScreen> screen_;
  std::unique_ptr<WindowManager> manager_;
};

// The issue's user: C:\ typed directly, then nihongo through anthy, Space to
// convert and Return to commit; Escape and Return while composing belong to
// the input method, so only the last Return presses OK.
TEST_F(DesktopTest, JapaneseDirectoryThroughTheInputMethod) {
  std::string missing = InputMethodServer::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  InputMethodServer input_method(Display());
  ASSERT_TRUE(input_method.Started()) << input_method.Log();

  InstallerSession gui;
  gui.Start(Display(), {{"XMODIFIERS", "@im=fcitx"}});
  ASSERT_FALSE(gui.WaitForDialog(102).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  std::string prompt = gui.WaitForDialog(105);
  ASSERT_FALSE(prompt.empty()) << gui.Stderr();
  // OK, Cancel, then the edit box with its text selected.
  gui.Keys({"Tab", "Tab"});
  gui.Type("C:\\");
  gui.Keys({"ctrl+space"});
  // Composed and thrown away: Escape cancels the pre-edit, not the dialog.
  gui.Type("aaa");
  gui.Keys({"Escape"});
  gui.Type("nihongo");

  // The pre-edit is drawn by the input method at the caret: just below the
  // edit box, within its width.
  WindowGeometry dialog;
  ASSERT_TRUE(gui.Geometry(prompt, dialog));
  const lvrd::DialogTemplate& directory = *res::InstallerResources().FindDialog(105);
  Area edit = lvrd::guitest::ControlArea(directory, directory.controls.back(), dialog.width, dialog.height);
  const int edit_left = dialog.x + edit.x, edit_right = edit_left + edit.w;
  const int edit_top = dialog.y + edit.y, edit_bottom = edit_top + edit.h;
  bool pre_edit_at_box = false;
  std::string where;
  for (int attempt = 0; attempt < 100 && !pre_edit_at_box; ++attempt) {
    for (const std::string& window : gui.VisibleWindows("Fcitx5 Input Window")) {
      WindowGeometry panel;
      if (!gui.Geometry(window, panel)) continue;
      where = std::to_string(panel.x) + "," + std::to_string(panel.y);
      pre_edit_at_box = panel.x >= edit_left && panel.x < edit_right && panel.y >= edit_top &&
                        panel.y <= edit_bottom + 16;
    }
    if (!pre_edit_at_box) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(pre_edit_at_box) << "pre-edit window at " << where;
  gui.Screenshot("root", lvrd::guitest::ScreenshotPath("105_pre_edit"));

  ConvertOkAndFinish(gui);

  EXPECT_EQ(gui.RecordedAnswers(), "102 ok\n105 ok=C:\\日本語\n132 ok\n106 ok\n");
  EXPECT_TRUE(Contains(gui.Transcript(),
                       R"({"event":"run","command":"copy_lvrd C:\\日本語    Z:\\usr\\lib","status":0})"));
  EXPECT_TRUE(gui.Exists("drive/日本語"));
  EXPECT_FALSE(gui.Exists("drive/nihongo"));
  std::string zelenv = gui.Read("drive/日本語/zelenv");
  EXPECT_NE(zelenv.find("ZEL_PATH=C:\\\x93\xfa\x96\x7b\x8c\xea"), std::string::npos) << zelenv;
  EXPECT_EQ(gui.Read("batch-args"), "C:\\日本語\nZ:\\usr\\lib\n");
}

// The input method server restarts, or first starts, while the edit box has
// the focus: the box, still focused, composes through it.
TEST_F(DesktopTest, InputMethodComesToTheFocusedBox) {
  std::string missing = InputMethodServer::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  struct Row {
    const char* name;
    bool running_before;
    const char* typed_before;
    const char* recorded;
  } rows[] = {
      {"restarted", true, "nihongo", "102 ok\n105 ok=C:\\日本語日本語\n132 ok\n106 ok\n"},
      {"started late", false, "", "102 ok\n105 ok=C:\\日本語\n132 ok\n106 ok\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<InputMethodServer> input_method;
    if (row.running_before) {
      input_method = std::make_unique<InputMethodServer>(Display());
      ASSERT_TRUE(input_method->Started()) << input_method->Log();
    }
    InstallerSession gui;
    gui.Start(Display(), {{"XMODIFIERS", "@im=fcitx"}});
    ASSERT_FALSE(gui.WaitForDialog(102).empty()) << gui.Stderr();
    gui.Keys({"Return"});
    ASSERT_FALSE(gui.WaitForDialog(105).empty()) << gui.Stderr();
    gui.Keys({"Tab", "Tab"});
    gui.Type("C:\\");
    if (*row.typed_before) {
      // Committed before the server goes: keys it has not read go with it.
      gui.Keys({"ctrl+space"});
      gui.Type(row.typed_before);
      ASSERT_TRUE(WaitForPreEdit(gui, true));
      gui.Keys({"space", "Return"});
      ASSERT_TRUE(WaitForPreEdit(gui, false));
    }

    input_method.reset();
    input_method = std::make_unique<InputMethodServer>(Display());
    ASSERT_TRUE(input_method->Started()) << input_method->Log();

    // The new server is in Latin mode: once the program has found it, Ctrl+
    // Space turns anthy on and a letter opens a pre-edit; until then the
    // letter lands in the box as typed and is taken back.
    bool composing = false;
    for (int attempt = 0; attempt < 20 && !composing; ++attempt) {
      gui.Keys({"ctrl+space"});
      gui.Type("a");
      composing = WaitForPreEdit(gui, true, 500);
      gui.Keys({composing ? "Escape" : "BackSpace"});
    }
    ASSERT_TRUE(composing) << input_method->Log();
    gui.Type("nihongo");
    ConvertOkAndFinish(gui);
    EXPECT_EQ(gui.RecordedAnswers(), row.recorded);
  }
}

// What a window manager does to the welcome dialog reaches the program as
// the same answers the keys and the system menu give.
TEST_F(DesktopTest, ManagerClosesMinimisesAndRestores) {
  struct Row {
    const char* name;
    std::function<void(InstallerSession&, const std::string&)> act;
    const char* recorded;
  } rows[] = {
      {"close box", [](InstallerSession& s, const std::string& w) { s.AskManager(w, "_NET_CLOSE_WINDOW", {"0", "2"}); },
       "102 close\n130 ok\n"},
      {"Alt+F4", [](InstallerSession& s, const std::string&) { s.Keys({"alt+F4"}); }, "102 close\n130 ok\n"},
      {"minimise and restore",
       [](InstallerSession& s, const std::string& w) {
         s.Xdotool({"windowminimize", w});
         ASSERT_TRUE(WaitForState(s, w, "Iconic")) << s.Property(w, "WM_STATE");
         s.Xdotool({"windowactivate", w});
         ASSERT_TRUE(WaitForState(s, w, "Normal")) << s.Property(w, "WM_STATE");
         // Restored for the program too: it paints the dialog, not its icon.
         const lvrd::DialogTemplate& welcome = *res::InstallerResources().FindDialog(102);
         EXPECT_TRUE(WaitForPicture(s, w, "102_restored_by_manager", [&](const GreyImage& image) {
           Area button = lvrd::guitest::ControlArea(welcome, welcome.controls[0], image.width, image.height);
           return lvrd::guitest::AnalyseText(image, button.x + 6, button.y + 6, button.w - 12, button.h - 12).shapes > 0;
         }));
         ASSERT_TRUE(s.WaitForFocus(w));
         s.Keys({"Escape"});
       },
       // Window management is not recorded.
       "102 esc\n130 ok\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallerSession gui;
    gui.Start(Display());
    std::string window = gui.WaitForDialog(102);
    ASSERT_FALSE(window.empty()) << gui.Stderr();
    row.act(gui, window);
    ASSERT_FALSE(gui.WaitForDialog(130).empty()) << gui.Stderr();
    gui.Keys({"Return"});
    EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();
    EXPECT_EQ(gui.RecordedAnswers(), row.recorded);
  }
}

// The window manager learns what each window is before it first shows it:
// a dialog with the program's icon and a UTF-8 caption, which it can move,
// minimise and close but neither resize nor maximise; a full screen it
// insists on is taken back; the About box stays with its owner.
TEST_F(DesktopTest, WindowsIntroduceThemselvesToTheManager) {
  InstallerSession gui;
  gui.Start(Display());
  std::string welcome = gui.WaitForDialog(102);
  ASSERT_FALSE(welcome.empty()) << gui.Stderr();
  EXPECT_EQ(gui.Property(welcome, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG");
  EXPECT_EQ(gui.Property(welcome, "WM_NAME"), "WM_NAME(UTF8_STRING) = \"インストール\"");
  EXPECT_EQ(gui.Property(welcome, "WM_ICON_NAME"), "WM_ICON_NAME(UTF8_STRING) = \"インストール\"");
  EXPECT_EQ(gui.Property(welcome, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"インストール\"");
  EXPECT_EQ(gui.Property(welcome, "WM_CLASS"), "WM_CLASS(STRING) = \"lvrd_install\", \"Lvrd_install\"");

  // Width, height, then ARGB pixels, for each size; transparent is 0.
  std::vector<unsigned long> icon;
  const lvrd::IconResource* program_icon = res::InstallerResources().ProgramIcon();
  ASSERT_NE(program_icon, nullptr);
  for (int size : {32, 16}) {
    const lvrd::IconImage& image = program_icon->ImageFor(size);
    ASSERT_EQ(image.width, size);
    icon.push_back(size);
    icon.push_back(size);
    for (std::string_view row : image.rows)
      for (char pixel : row)
        icon.push_back(pixel == '.' ? 0 : 0xFF000000ul | lvrd::kIconPalette[std::stoi(std::string(1, pixel), nullptr, 16)]);
  }
  EXPECT_EQ(gui.Items(welcome, "_NET_WM_ICON"), icon);

  std::string allowed = gui.Property(welcome, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(allowed.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << allowed;
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
    EXPECT_EQ(allowed.find(action), std::string::npos) << allowed;

  WindowGeometry before, after;
  ASSERT_TRUE(gui.Geometry(welcome, before));
  PropertyWatch state(Display(), welcome, "_NET_WM_STATE");
  // Full screen given, then given back. The program is held meanwhile: a
  // state it takes back at once is gone before a busy test reads it.
  gui.Signal(SIGSTOP);
  ASSERT_TRUE(WaitUntilStopped(gui.Pid()));
  gui.AskManager(welcome, "_NET_WM_STATE", {"1", "_NET_WM_STATE_FULLSCREEN", "0", "2"});
  bool given = state.WaitFor([](const std::vector<std::string>& values) {
    return values.back().find("FULLSCREEN") != std::string::npos;
  });
  gui.Signal(SIGCONT);
  EXPECT_TRUE(given) << ::testing::PrintToString(state.Values());
  EXPECT_TRUE(state.WaitFor([](const std::vector<std::string>& values) {
    return values.back().find("FULLSCREEN") == std::string::npos;
  })) << ::testing::PrintToString(state.Values());
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (gui.Geometry(welcome, after) && after.width == before.width && after.height == before.height) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);

  // Maximised it is not either; a request the manager grants, sent after,
  // shows when it has handled both.
  PropertyWatch later(Display(), welcome, "_NET_WM_STATE");
  gui.AskManager(welcome, "_NET_WM_STATE", {"1", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "2"});
  gui.AskManager(welcome, "_NET_WM_STATE", {"1", "_NET_WM_STATE_ABOVE", "0", "2"});
  EXPECT_TRUE(later.WaitFor([](const std::vector<std::string>& values) {
    return values.back().find("_NET_WM_STATE_ABOVE") != std::string::npos;
  })) << ::testing::PrintToString(later.Values());
  ASSERT_TRUE(gui.Geometry(welcome, after));
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(gui.Property(welcome, "_NET_WM_STATE").find("MAXIMIZED"), std::string::npos);

  ASSERT_TRUE(gui.OpenMenu([&] { gui.Keys({"shift+F10"}); }));
  gui.Keys({"a"});
  std::string about = gui.WaitForDialog(100);
  ASSERT_FALSE(about.empty()) << gui.Stderr();
  char owner[32];
  std::snprintf(owner, sizeof owner, "0x%lx", std::stoul(welcome));
  EXPECT_EQ(gui.Property(about, "WM_TRANSIENT_FOR"), std::string("WM_TRANSIENT_FOR(WINDOW): window id # ") + owner);
  EXPECT_EQ(gui.Property(about, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG");
  EXPECT_EQ(gui.LeaveAboutAndCancel(welcome), 1) << gui.Stderr();
  EXPECT_EQ(gui.RecordedAnswers(), "102 sys=0x0010\n100 ok\n102 esc\n130 ok\n");
}

// Alt+Space is the manager's; Shift+F10 and the Menu key still open the
// program's system menu, at the dialog's top-left corner.
TEST_F(DesktopTest, SystemMenuByKeyboard) {
  for (const char* key : {"shift+F10", "Menu"}) {
    SCOPED_TRACE(key);
    InstallerSession gui;
    gui.Start(Display());
    std::string welcome = gui.WaitForDialog(102);
    ASSERT_FALSE(welcome.empty()) << gui.Stderr();
    WindowGeometry dialog;
    ASSERT_TRUE(gui.Geometry(welcome, dialog));
    auto before = gui.MappedTopLevels();
    gui.Keys({key});
    bool menu_at_corner = false;
    std::string where = "no menu";
    for (int attempt = 0; attempt < 100 && !menu_at_corner; ++attempt) {
      for (const auto& [window, geometry] : gui.MappedTopLevels()) {
        if (before.count(window)) continue;
        where = std::to_string(geometry.x) + "," + std::to_string(geometry.y);
        menu_at_corner = geometry.x == dialog.x && geometry.y == dialog.y;
      }
      if (!menu_at_corner) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(menu_at_corner) << "menu at " << where << ", dialog at " << dialog.x << "," << dialog.y;
    gui.Keys({"a"});
    ASSERT_FALSE(gui.WaitForDialog(100).empty()) << gui.Stderr();
    EXPECT_EQ(gui.LeaveAboutAndCancel(welcome), 1) << gui.Stderr();
    EXPECT_EQ(gui.RecordedAnswers(), "102 sys=0x0010\n100 ok\n102 esc\n130 ok\n");
  }
}

// The batch used by the console tests: a first line on each stream, then,
// once the test says "go", 60 lines of k % 40 + 1 '#' for line k, and at
// its "end" a process left behind that holds the output open.
const char kTalkingBatch[] =
    "#!/bin/sh\n"
    "printf 'コピー開始 %s\\n' \"$1\"\n"
    "echo 'to stderr' >&2\n"
    "while [ ! -e \"$LVRD_TEST_ROOT/go\" ]; do sleep 0.02; done\n"
    "i=1\n"
    "while [ $i -le 60 ]; do\n"
    "  printf '%s\\n' \"$(printf '%*s' $((i % 40 + 1)) '' | tr ' ' '#')\"\n"
    "  i=$((i + 1))\n"
    "done\n"
    "while [ ! -e \"$LVRD_TEST_ROOT/end\" ]; do sleep 0.02; done\n"
    "sleep 30 &\n"
    "echo $! > \"$LVRD_TEST_ROOT/left-behind\"\n";

// The batch's console once it is mapped, or empty after 5 s.
std::string WaitForConsole(InstallerSession& gui) {
  for (int attempt = 0; attempt < 250; ++attempt) {
    for (const std::string& window : gui.WindowsOfRun())
      if (gui.Text(window, "_NET_WM_NAME").rfind("copy_lvrd ", 0) == 0) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

std::string TalkingBatchOutput() {
  std::string output;
  for (int k = 1; k <= 60; ++k) output += std::string(k % 40 + 1, '#') + "\n";
  return output;
}

// The right edges of the lines of light text on the console's black, top to
// bottom.
std::vector<int> ConsoleLineWidths(const std::string& png) {
  std::vector<int> widths;
  GreyImage image;
  if (!lvrd::guitest::LoadGrey(png, image)) return widths;
  // The scroll bar on the right is not text.
  int text_width = image.width - 20;
  bool in_line = false;
  int right = 0;
  for (int y = 0; y < image.height; ++y) {
    int row_right = -1;
    for (int x = 0; x < text_width; ++x)
      if (image.At(x, y) > 100) row_right = x;
    if (row_right >= 0) {
      right = in_line ? std::max(right, row_right) : row_right;
      in_line = true;
    } else if (in_line) {
      widths.push_back(right);
      in_line = false;
    }
  }
  if (in_line) widths.push_back(right);
  return widths;
}

// While the batch runs its output shows in a console captioned with the
// command, line by line as it comes, scrolled to the end; it is gone before
// the finish dialog, whatever the batch left running; the installer's own
// streams get the batch's bytes.
TEST_F(DesktopTest, BatchConsoleShowsTheOutputAsItComes) {
  InstallerSession gui;
  LeftBehind left_behind{gui};
  gui.Write("copy_lvrd", kTalkingBatch, true);
  gui.Start(Display());
  ASSERT_FALSE(gui.WaitForDialog(102).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  ASSERT_FALSE(gui.WaitForDialog(105).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  ASSERT_FALSE(gui.WaitForDialog(132).empty()) << gui.Stderr();
  gui.Keys({"Return"});

  const std::string caption = "copy_lvrd C:\\Lumivard    Z:\\usr\\lib";
  std::string console = WaitForConsole(gui);
  EXPECT_EQ(gui.Text(console, "_NET_WM_NAME"), caption);
  ASSERT_FALSE(console.empty()) << gui.Stderr() << ::testing::PrintToString(gui.WindowsOfRun());
  EXPECT_EQ(gui.Text(console, "WM_NAME"), caption);
  EXPECT_EQ(gui.Property(console, "WM_NAME").rfind("WM_NAME(UTF8_STRING) = ", 0), 0u);
  EXPECT_EQ(gui.Property(console, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL");

  // Both first lines, while the batch still waits.
  std::vector<int> widths;
  for (int attempt = 0; attempt < 100 && widths.size() != 2; ++attempt) {
    gui.Screenshot(console, lvrd::guitest::ScreenshotPath("console_first_lines"));
    widths = ConsoleLineWidths(lvrd::guitest::ScreenshotPath("console_first_lines"));
  }
  EXPECT_EQ(widths.size(), 2u);

  gui.FramedScreenshot(console, lvrd::guitest::ScreenshotPath("console_framed"));
  gui.Write("go", "");

  // The last 25 lines, down to line 60: lines 37 to 39 grow to 40 marks,
  // then 40 to 60 start again from one.
  std::string path = lvrd::guitest::ScreenshotPath("console_scrolled");
  bool scrolled = false;
  for (int attempt = 0; attempt < 100 && !scrolled; ++attempt) {
    if (!gui.Screenshot(console, path)) break;
    widths = ConsoleLineWidths(path);
    auto widest = std::max_element(widths.begin(), widths.end());
    scrolled = widths.size() >= 24 && widest + 1 != widths.end() && widths.end() - (widest + 1) == 21 &&
               *std::min_element(widest + 1, widths.end()) == *(widest + 1);
  }
  EXPECT_TRUE(scrolled) << ::testing::PrintToString(widths);
  gui.Write("end", "");

  std::string finished = gui.WaitForDialog(106);
  ASSERT_FALSE(finished.empty()) << gui.Stderr();
  EXPECT_EQ(gui.WindowsOfRun(), std::vector<std::string>{finished});
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();

  EXPECT_EQ(gui.Stdout(), "コピー開始 C:\\Lumivard\n" + TalkingBatchOutput());
  EXPECT_EQ(gui.Stderr(), "to stderr\n");
  EXPECT_TRUE(Contains(gui.Transcript(), R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":0})"));
}

// Closing the console ends the batch, as closing a console window ends what
// runs in it: the run goes on as for a failed batch, to the abort notice,
// and the console is gone.
TEST_F(DesktopTest, ClosingTheBatchConsoleEndsTheBatch) {
  struct Row {
    const char* name;
    std::function<void(InstallerSession&, const std::string&)> close;
  } rows[] = {
      {"close box", [](InstallerSession& s, const std::string& w) { s.AskManager(w, "_NET_CLOSE_WINDOW", {"0", "2"}); }},
      {"Esc",
       [](InstallerSession& s, const std::string& w) {
         s.Xdotool({"windowactivate", w});
         ASSERT_TRUE(s.WaitForFocus(w));
         s.Keys({"Escape"});
       }},
      {"Alt+F4",
       [](InstallerSession& s, const std::string& w) {
         s.Xdotool({"windowactivate", w});
         ASSERT_TRUE(s.WaitForFocus(w));
         s.Keys({"alt+F4"});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallerSession gui;
    LeftBehind left_behind{gui};
    gui.Write("copy_lvrd", kTalkingBatch, true);
    gui.Start(Display());
    for (int idd : {102, 105, 132}) {
      ASSERT_FALSE(gui.WaitForDialog(idd).empty()) << gui.Stderr();
      gui.Keys({"Return"});
    }
    std::string console = WaitForConsole(gui);
    ASSERT_FALSE(console.empty()) << gui.Stderr();
    row.close(gui, console);
    std::string notice = gui.WaitForDialog(130);
    ASSERT_FALSE(notice.empty()) << gui.Stderr();
    EXPECT_EQ(gui.WindowsOfRun(), std::vector<std::string>{notice});
    gui.Keys({"Return"});
    EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();
    EXPECT_EQ(gui.RecordedAnswers(), "102 ok\n105 ok=C:\\Lumivard\n132 ok\n130 ok\n");
    std::vector<std::string> transcript = gui.Transcript();
    EXPECT_TRUE(Contains(transcript, R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":129})"))
        << ::testing::PrintToString(transcript);
    EXPECT_TRUE(Contains(transcript, R"({"event":"open","idd":130,"caption":"インストール中止","text":"インストールバッチコマンドでエラーが発生しました。"})"))
        << ::testing::PrintToString(transcript);
    // The batch never got past its first lines.
    EXPECT_EQ(gui.Stdout(), "コピー開始 C:\\Lumivard\n");
  }
}

// On a 640x480 screen the console is narrower than 80 columns and wholly on
// the screen, scroll bar included; a line longer than it breaks at the last
// column, not before the first long word.
TEST(SmallScreen, ConsoleFitsAndBreaksAtTheColumn) {
  if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
  std::string missing = WindowManager::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  VirtualScreen screen("640x480x24");
  ASSERT_TRUE(screen.Started());
  WindowManager manager(screen.Display());
  ASSERT_TRUE(manager.Started());
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "あ";
  InstallerSession gui;
  gui.Write("copy_lvrd",
            "#!/bin/sh\nprintf 'line 57: %s\\n' '" + kana +
                "'\nwhile [ ! -e \"$LVRD_TEST_ROOT/end\" ]; do sleep 0.02; done\n",
            true);
  gui.Start(screen.Display());
  for (int idd : {102, 105, 132}) {
    ASSERT_FALSE(gui.WaitForDialog(idd).empty()) << gui.Stderr();
    gui.Keys({"Return"});
  }
  std::string console = WaitForConsole(gui);
  ASSERT_FALSE(console.empty()) << gui.Stderr();
  WindowGeometry where;
  ASSERT_TRUE(gui.Geometry(console, where));
  EXPECT_GE(where.x, 0);
  EXPECT_GE(where.y, 0);
  EXPECT_LE(where.x + where.width, 640);
  EXPECT_LE(where.y + where.height, 480);

  // 8 + 1 + 200 columns: the first line full, then two more.
  std::string path = lvrd::guitest::ScreenshotPath("console_640x480");
  std::vector<int> widths;
  for (int attempt = 0; attempt < 100 && widths.size() < 3; ++attempt) {
    if (!gui.Screenshot(console, path)) break;
    widths = ConsoleLineWidths(path);
  }
  ASSERT_EQ(widths.size(), 3u) << ::testing::PrintToString(widths);
  EXPECT_GT(widths[0], where.width * 3 / 4) << ::testing::PrintToString(widths);
  EXPECT_GT(widths[1], where.width * 3 / 4) << ::testing::PrintToString(widths);
  gui.Write("end", "");
  ASSERT_FALSE(gui.WaitForDialog(106).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();
}

// A run with the talking batch on a screen of its own.
struct TalkingRun {
  VirtualScreen screen;
  InstallerSession gui;
  LeftBehind left_behind{gui};
  // Whether the welcome dialog came.
  bool Start() {
    if (!screen.Started()) return false;
    gui.Write("copy_lvrd", kTalkingBatch, true);
    gui.Start(screen.Display());
    return !gui.WaitForDialog(102).empty();
  }
};

// Opens the shown dialog's system menu with Alt+Space.
void OpenSystemMenu(InstallerSession& s) {
  auto before = s.MappedTopLevels().size();
  s.Keys({"alt+space"});
  for (int attempt = 0; attempt < 100 && s.MappedTopLevels().size() == before; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(s.MappedTopLevels().size(), before);
}

// From the welcome dialog, Enter on each dialog until the batch has written.
void ReachTheBatch(InstallerSession& s) {
  for (int idd : {105, 132}) {
    s.Keys({"Return"});
    ASSERT_FALSE(s.WaitForDialog(idd).empty()) << s.Stderr();
  }
  s.Keys({"Return"});
  for (int attempt = 0; attempt < 250 && s.Stdout().empty(); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(s.Stdout().empty());
}

// The X server going away ends the run with a line of the program's own and
// status 2, once a running batch has finished its work; what was answered
// until then stays recorded, and nothing else.
TEST(LostDisplay, EndsTheRunOnceTheBatchIsDone) {
  if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
  struct Row {
    const char* name;
    std::function<void(InstallerSession&)> reach;
    const char* recorded;
    bool batch;
  } rows[] = {
      {"at a dialog",
       [](InstallerSession& s) {
         s.Keys({"Return"});
         ASSERT_FALSE(s.WaitForDialog(105).empty()) << s.Stderr();
       },
       "102 ok\n", false},
      {"in the system menu", OpenSystemMenu, "", false},
      {"during the batch", ReachTheBatch, "102 ok\n105 ok=C:\\Lumivard\n132 ok\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TalkingRun run;
    InstallerSession& gui = run.gui;
    VirtualScreen& screen = run.screen;
    ASSERT_TRUE(run.Start()) << gui.Stderr();
    row.reach(gui);
    if (::testing::Test::HasFatalFailure()) return;

    screen.Stop();
    // The batch carries on to its end without a display.
    gui.Write("go", "");
    gui.Write("end", "");
    EXPECT_EQ(gui.Finish(), 2) << gui.Stderr();
    // One line of its own, after what the batch wrote there.
    EXPECT_EQ(gui.Stderr(), std::string(row.batch ? "to stderr\n" : "") + "lvrd_install: the X display went away\n");
    std::vector<std::string> transcript = gui.Transcript();
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.back(), R"({"event":"end","status":2,"reason":"host_lost"})");
    EXPECT_EQ(gui.RecordedAnswers(), row.recorded);
    if (row.batch) {
      EXPECT_TRUE(
          Contains(transcript, R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":0})"));
      EXPECT_EQ(gui.Stdout(), "コピー開始 C:\\Lumivard\n" + TalkingBatchOutput());
    }
  }
}

// Every window of the program as the user sees it under openbox, frame and
// all, kept for a person to look at: the seven dialogs and the batch's
// console. Each carries the manager's frame and the program's icon in it.
TEST_F(DesktopTest, EveryWindowWithItsFrame) {
  auto framed = [&](InstallerSession& gui, const std::string& window, const std::string& name) {
    std::string path = lvrd::guitest::ScreenshotPath("framed_" + name);
    WindowGeometry client;
    GreyImage image;
    ASSERT_TRUE(gui.Geometry(window, client));
    ASSERT_TRUE(gui.FramedScreenshot(window, path) && lvrd::guitest::LoadGrey(path, image)) << name;
    EXPECT_GT(image.height, client.height + 10) << name << ": no title bar";
    EXPECT_GE(image.width, client.width) << name;
  };
  {
    InstallerSession gui;
    gui.Write("copy_lvrd", kTalkingBatch, true);
    LeftBehind left_behind{gui};
    // Not a Japanese system: the caution comes too.
    gui.Start(Display(), {{"LC_ALL", "en_US.UTF-8"}});
    std::string window = gui.WaitForDialog(102);
    ASSERT_FALSE(window.empty()) << gui.Stderr();
    framed(gui, window, "102_welcome");
    ASSERT_TRUE(gui.OpenMenu([&] { gui.Keys({"shift+F10"}); }));
    gui.Keys({"a"});
    std::string about = gui.WaitForDialog(100);
    ASSERT_FALSE(about.empty()) << gui.Stderr();
    framed(gui, about, "100_about");
    gui.Keys({"Return"});
    ASSERT_TRUE(gui.WaitForFocus(window));
    gui.Keys({"Return"});
    for (auto [idd, name] : {std::pair{131, "131_caution"}, {105, "105_directory"}, {132, "132_information"}}) {
      window = gui.WaitForDialog(idd);
      ASSERT_FALSE(window.empty()) << gui.Stderr();
      framed(gui, window, name);
      gui.Keys({"Return"});
    }
    std::string console = WaitForConsole(gui);
    ASSERT_FALSE(console.empty());
    gui.Write("go", "");
    framed(gui, console, "console");
    gui.Write("end", "");
    window = gui.WaitForDialog(106);
    ASSERT_FALSE(window.empty()) << gui.Stderr();
    framed(gui, window, "106_finished");
    gui.Keys({"Return"});
    EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();
  }
  InstallerSession gui;
  gui.Start(Display());
  ASSERT_FALSE(gui.WaitForDialog(102).empty()) << gui.Stderr();
  gui.Keys({"Escape"});
  std::string notice = gui.WaitForDialog(130);
  ASSERT_FALSE(notice.empty()) << gui.Stderr();
  framed(gui, notice, "130_abort_notice");
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();
}

// SIGTERM while the batch runs under the gui: passed on to the batch, then
// the run ends with 143 and its end record, from inside a dialog's handler
// that the gui module called.
TEST(Interrupted, DuringTheBatchUnderTheGui) {
  if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
  VirtualScreen screen;
  ASSERT_TRUE(screen.Started());
  InstallerSession gui;
  gui.Write("copy_lvrd", kTalkingBatch, true);
  gui.Start(screen.Display());
  for (int idd : {102, 105, 132}) {
    ASSERT_FALSE(gui.WaitForDialog(idd).empty()) << gui.Stderr();
    gui.Keys({"Return"});
  }
  for (int attempt = 0; attempt < 250 && gui.Stdout().empty(); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(gui.Stdout().empty());
  gui.Signal(SIGTERM);
  EXPECT_EQ(gui.Finish(), 128 + SIGTERM) << gui.Stderr();
  std::vector<std::string> transcript = gui.Transcript();
  ASSERT_GE(transcript.size(), 2u);
  EXPECT_EQ(transcript[transcript.size() - 2],
            R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":143})");
  EXPECT_EQ(transcript.back(), R"({"event":"end","status":143,"reason":"interrupted"})");
}

// A signal ends the run the same way wherever it arrives under the gui (at
// a dialog, in a menu's own loop, during the batch) as in every host: a
// hang-up is 129 host_lost, SIGTERM and SIGINT 128 + n interrupted, and the
// end record says so.
TEST(Interrupted, EachSignalEndsTheRunOneWay) {
  if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
  struct Row {
    const char* where;
    int signal_number;
  } rows[] = {{"dialog", SIGTERM}, {"dialog", SIGHUP}, {"dialog", SIGINT},
              {"menu", SIGHUP},    {"batch", SIGHUP},  {"batch", SIGINT}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.where) + " " + std::to_string(row.signal_number));
    TalkingRun run;
    InstallerSession& gui = run.gui;
    ASSERT_TRUE(run.Start()) << gui.Stderr();
    const std::string where = row.where;
    if (where == "menu") OpenSystemMenu(gui);
    if (where == "batch") ReachTheBatch(gui);
    if (::testing::Test::HasFatalFailure()) return;
    gui.Signal(row.signal_number);
    const std::string status = std::to_string(128 + row.signal_number);
    EXPECT_EQ(gui.Finish(), 128 + row.signal_number) << gui.Stderr();
    std::vector<std::string> transcript = gui.Transcript();
    ASSERT_GE(transcript.size(), 2u);
    EXPECT_EQ(transcript.back(), R"({"event":"end","status":)" + status + R"(,"reason":")" +
                                     (row.signal_number == SIGHUP ? "host_lost" : "interrupted") + R"("})");
    if (where == "batch") {
      EXPECT_EQ(transcript[transcript.size() - 2],
                R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":)" + status + "}");
    }
  }
}

}  // namespace
