// The real lvrd_install on an Xvfb of the test's own, driven by key presses
// (xdotool): what it records, what it writes, and what it draws.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "platform/hosts/gui/gui_module_abi.h"
#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "tests/gui/gui_session.h"

namespace {

using lvrd::guitest::AnalyseText;
using lvrd::guitest::Area;
using lvrd::guitest::ScreenshotPath;
using lvrd::guitest::GreyImage;
using lvrd::guitest::InstallerSession;
using lvrd::guitest::TextShapes;
using lvrd::guitest::VirtualScreen;
using lvrd::guitest::WaitForPicture;

int VisibleCharacters(const std::string& utf8) {
  int count = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80 && c != ' ' && c != '\n') ++count;
  return count;
}

// The screen area of a control, from the dialog's size in the screenshot
// (the window is the client area: there is no window manager frame).
Area ControlArea(const lvrd::DialogTemplate& dialog, const lvrd::ControlTemplate& control,
                 const GreyImage& image) {
  Area area = lvrd::guitest::ControlArea(dialog, control, image.width, image.height);
  // Keep frames and focus dots out of the text area.
  int inset = control.IsPushButton() ? 6 : control.control_class == lvrd::ControlClass::Edit ? 3 : 0;
  return Area{area.x + inset, area.y + inset, area.w - 2 * inset, area.h - 2 * inset};
}

// Saves a screenshot of dialog `idd` and checks that every text in it is
// drawn as glyphs: enough shapes for its characters, shapes that differ from
// each other, and few closed boxes (what a face without the glyph draws).
void ExpectDialogDrawn(InstallerSession& session, const std::string& window, int idd,
                       const std::string& box_text, const std::string& name) {
  std::string path = ScreenshotPath(name);
  ASSERT_TRUE(session.Screenshot(window, path)) << name;
  GreyImage image;
  ASSERT_TRUE(lvrd::guitest::LoadGrey(path, image)) << path;
  const lvrd::DialogTemplate* dialog = res::InstallerResources().FindDialog(idd);
  ASSERT_NE(dialog, nullptr);
  for (const lvrd::ControlTemplate& control : dialog->controls) {
    if (control.IsIcon()) continue;
    std::string text = control.id == 1000 ? box_text : lvrd::text::Utf16ToUtf8(control.text);
    int characters = VisibleCharacters(text);
    if (characters == 0) continue;
    Area area = ControlArea(*dialog, control, image);
    TextShapes shapes = AnalyseText(image, area.x, area.y, area.w, area.h);
    SCOPED_TRACE(path + ": \"" + text + "\" shapes " + std::to_string(shapes.shapes) + ", distinct " +
                 std::to_string(shapes.distinct) + ", boxes " + std::to_string(shapes.boxes));
    EXPECT_GE(shapes.shapes * 3, characters);
    EXPECT_GE(shapes.distinct * 2, shapes.shapes);
    EXPECT_LE(shapes.boxes * 4, shapes.shapes);
  }
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

class GuiHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    screen_ = std::make_unique<VirtualScreen>();
    ASSERT_TRUE(screen_->Started()) << "Xvfb did not start";
  }

  std::string Display() const { return screen_->Display(); }

  std::unique_ptr<VirtualScreen> screen_;
};

TEST_F(GuiHostTest, FullInstallByKeysReplaysTheSame) {
  // Each dialog as it opens: drawn with its text, then answered by keys.
  struct Step {
    int idd;
    const char* text;
    const char* picture;
    const char* typed;  // into the edit box first, if any
  };
  const Step steps[] = {
      {102, "", "102_welcome", nullptr},
      {105, "C:\\Lumivard", "105_directory", "C:\\ルミ表示"},
      {132, "バッチファイル copy_lvrd を起動します。", "132_information", nullptr},
      {106, "", "106_finished", nullptr},
  };
  InstallerSession gui;
  gui.Start(Display());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.idd);
    std::string window = gui.WaitForDialog(step.idd);
    ASSERT_FALSE(window.empty()) << gui.Stderr();
    ExpectDialogDrawn(gui, window, step.idd, step.text, step.picture);
    if (step.typed) {
      // OK, Cancel, then the edit box, whose text Tab selects.
      gui.Keys({"Tab", "Tab"});
      gui.Type(step.typed);
    }
    gui.Keys({"Return"});
  }

  EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();
  EXPECT_EQ(gui.RecordedAnswers(), "102 ok\n105 ok=C:\\ルミ表示\n132 ok\n106 ok\n");
  std::string zelenv = gui.Read("drive/ルミ表示/zelenv");
  EXPECT_NE(zelenv.find("ZEL_PATH=C:\\" + lvrd::text::Utf8ToCp932("ルミ表示")), std::string::npos);
  EXPECT_EQ(gui.Read("batch-args"), "C:\\ルミ表示\nZ:\\usr\\lib\n");

  InstallerSession replay;
  EXPECT_EQ(replay.Replay(gui.Read("record.txt")), 0) << replay.Stderr();
  EXPECT_EQ(replay.Transcript(), gui.Transcript());
  EXPECT_EQ(replay.Read("drive/ルミ表示/zelenv"), zelenv);
  EXPECT_EQ(replay.Read("batch-args"), gui.Read("batch-args"));
}

TEST_F(GuiHostTest, EscapeAndCloseBoxCancelTheWelcome) {
  struct Row {
    const char* name;
    std::function<void(InstallerSession&, const std::string&)> cancel;
    const char* recorded;
  } rows[] = {
      {"Esc", [](InstallerSession& s, const std::string&) { s.Keys({"Escape"}); }, "102 esc\n130 ok\n"},
      {"Alt+F4", [](InstallerSession& s, const std::string&) { s.Keys({"alt+F4"}); }, "102 close\n130 ok\n"},
      {"close box", [](InstallerSession& s, const std::string& w) { s.CloseBox(w); }, "102 close\n130 ok\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallerSession gui;
    gui.Start(Display());
    std::string window = gui.WaitForDialog(102);
    ASSERT_FALSE(window.empty()) << gui.Stderr();
    row.cancel(gui, window);
    ASSERT_FALSE(gui.WaitForDialog(130).empty()) << gui.Stderr();
    gui.Keys({"Return"});
    EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();
    EXPECT_EQ(gui.RecordedAnswers(), row.recorded);
    std::vector<std::string> transcript = gui.Transcript();
    EXPECT_TRUE(Contains(transcript, R"({"event":"open","idd":130,"caption":"インストール中止","text":""})"));
    EXPECT_TRUE(Contains(transcript, R"({"event":"close","idd":102,"result":2})"));
  }
}

TEST_F(GuiHostTest, AboutBoxFromSystemMenu) {
  struct Row {
    const char* name;
    std::function<void(InstallerSession&, const std::string&)> open_menu;
  } rows[] = {
      {"Alt+Space", [](InstallerSession& s, const std::string&) { s.Keys({"alt+space"}); }},
      {"right click", [](InstallerSession& s, const std::string& w) { s.RightClick(w, 12, 12); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallerSession gui;
    gui.Start(Display());
    std::string welcome = gui.WaitForDialog(102);
    ASSERT_FALSE(welcome.empty()) << gui.Stderr();
    ASSERT_TRUE(gui.OpenMenu([&] { row.open_menu(gui, welcome); }));
    gui.Keys({"a"});  // バージョン情報(lvrd_install) (&A)...
    std::string about = gui.WaitForDialog(100);
    ASSERT_FALSE(about.empty()) << gui.Stderr();
    if (&row == &rows[0]) ExpectDialogDrawn(gui, about, 100, "", "100_about");
    EXPECT_EQ(gui.LeaveAboutAndCancel(welcome), 1) << gui.Stderr();
    EXPECT_EQ(gui.RecordedAnswers(), "102 sys=0x0010\n100 ok\n102 esc\n130 ok\n");

    InstallerSession replay;
    EXPECT_EQ(replay.Replay("102 sys=0x0010\n100 ok\n102 esc\n130 ok\n"), 1) << replay.Stderr();
    EXPECT_EQ(replay.Transcript(), gui.Transcript());
  }
}

TEST_F(GuiHostTest, TabOrderAndEnterOnFocusedSecondButton) {
  InstallerSession gui;
  gui.Start(Display(), {{"LC_ALL", "en_US.UTF-8"}});
  ASSERT_FALSE(gui.WaitForDialog(102).empty()) << gui.Stderr();
  gui.Keys({"Return"});

  std::string window = gui.WaitForDialog(131);
  ASSERT_FALSE(window.empty()) << gui.Stderr();
  ExpectDialogDrawn(gui, window, 131, "Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？", "131_caution");
  gui.Keys({"Return"});

  ASSERT_FALSE(gui.WaitForDialog(105).empty()) << gui.Stderr();
  // Back from OK to the edit box (the static is no tab stop), type, then
  // forward round to Cancel: Enter presses the focused Cancel, not OK.
  gui.Keys({"shift+Tab"});
  gui.Type("C:\\A");
  gui.Keys({"Tab", "Tab", "Return"});

  window = gui.WaitForDialog(130);
  ASSERT_FALSE(window.empty()) << gui.Stderr();
  ExpectDialogDrawn(gui, window, 130, "リリースノートを参照してインストールディレクトリを決めて下さい。",
                    "130_abort_notice");
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();
  EXPECT_EQ(gui.RecordedAnswers(), "102 ok\n131 ok\n105 cancel=C:\\A\n130 ok\n");
  EXPECT_FALSE(gui.Exists("drive/A"));
}

TEST_F(GuiHostTest, MinimizedWelcomePaintsItsIcon) {
  InstallerSession gui;
  gui.Start(Display());
  std::string window = gui.WaitForDialog(102);
  ASSERT_FALSE(window.empty()) << gui.Stderr();
  const lvrd::DialogTemplate& dialog = *res::InstallerResources().FindDialog(102);
  auto button_drawn = [&](const GreyImage& image) {
    Area area = ControlArea(dialog, dialog.controls[0], image);
    return AnalyseText(image, area.x, area.y, area.w, area.h).shapes > 0;
  };
  auto icon_in_middle = [&](const GreyImage& image) {
    int x = image.width / 2 - 16, y = image.height / 2 - 16;
    return AnalyseText(image, x, y, 32, 32).shapes > 0;
  };

  // No window manager takes the window away: it stays, showing the icon the
  // program paints while minimised.
  ASSERT_TRUE(gui.OpenMenu([&] { gui.Keys({"alt+space"}); }));
  gui.Keys({"n"});  // 最小化(&N)
  EXPECT_TRUE(WaitForPicture(gui, window, "102_minimized", [&](const GreyImage& image) {
    return !button_drawn(image) && icon_in_middle(image);
  }));
  ASSERT_TRUE(gui.OpenMenu([&] { gui.Keys({"alt+space"}); }));
  gui.Keys({"r"});  // 元のサイズに戻す(&R)
  EXPECT_TRUE(WaitForPicture(gui, window, "102_restored", button_drawn));
  gui.Keys({"Escape"});
  ASSERT_FALSE(gui.WaitForDialog(130).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();
  // Window management changes nothing a replay could check: not recorded.
  EXPECT_EQ(gui.RecordedAnswers(), "102 esc\n130 ok\n");
}

// Pixels of a text clearly darker than what is behind it, and how many of
// those are near black.
struct Ink {
  int pixels = 0, black = 0;
  int top = -1, left = -1;  // of the first ink, from the area's corner
};
Ink InkIn(const GreyImage& image, const Area& area) {
  Ink ink;
  for (int y = area.y; y < area.y + area.h && y < image.height; ++y) {
    for (int x = area.x; x < area.x + area.w && x < image.width; ++x) {
      unsigned char grey = image.At(x, y);
      if (grey >= 150) continue;
      ++ink.pixels;
      if (grey < 80) ++ink.black;
      if (ink.top < 0) ink.top = y - area.y;
      if (ink.left < 0 || x - area.x < ink.left) ink.left = x - area.x;
    }
  }
  return ink;
}

// The message dialogs are in the Mincho face, whose hair-thin strokes come
// out grey when smoothed: every button's label is mostly black ink, dense
// kanji (続行) as much as simple ones (中止). The message keeps a margin
// inside its box's frame; a text of three lines, which fills the abort
// notice's box, keeps less above and below, but is whole.
TEST_F(GuiHostTest, MessageDialogsAreLegible) {
  auto check = [&](InstallerSession& gui, const std::string& window, int idd) {
    SCOPED_TRACE(idd);
    std::string path = ScreenshotPath(std::to_string(idd) + "_legible");
    GreyImage image;
    ASSERT_TRUE(gui.Screenshot(window, path) && lvrd::guitest::LoadGrey(path, image)) << path;
    const lvrd::DialogTemplate& dialog = *res::InstallerResources().FindDialog(idd);
    for (const lvrd::ControlTemplate& control : dialog.controls) {
      Area area = lvrd::guitest::ControlArea(dialog, control, image.width, image.height);
      if (control.IsPushButton()) {
        // Inside the frames and the focus dots.
        Ink ink = InkIn(image, Area{area.x + 6, area.y + 6, area.w - 12, area.h - 12});
        SCOPED_TRACE(lvrd::text::Utf16ToUtf8(control.text) + ": ink " + std::to_string(ink.pixels) + ", black " +
                     std::to_string(ink.black));
        EXPECT_GT(ink.pixels, 20);
        EXPECT_GE(ink.black * 10, ink.pixels * 7);
      } else if (control.id == 1000) {
        // Inside the box's 2-pixel sunken frame.
        Area inside{area.x + 2, area.y + 2, area.w - 4, area.h - 4};
        Ink ink = InkIn(image, inside);
        EXPECT_GT(ink.pixels, 20);
        EXPECT_GE(ink.left, 3);
        EXPECT_GE(ink.top, idd == 130 ? 1 : 3);
        // Nothing touches the bottom: no line is cut off.
        EXPECT_EQ(InkIn(image, Area{inside.x, inside.y + inside.h - 1, inside.w, 1}).pixels, 0);
      }
    }
  };
  struct Step {
    int idd;
    const char* key;
    bool check;
  };
  struct Run {
    std::map<std::string, std::string> env;
    std::vector<Step> steps;
    int status;
  } runs[] = {
      // Not a Japanese system: the caution, then Esc at the prompt for the
      // abort notice.
      {{{"LC_ALL", "en_US.UTF-8"}},
       {{102, "Return", false}, {131, "Return", true}, {105, "Escape", false}, {130, "Return", true}},
       1},
      {{}, {{102, "Return", false}, {105, "Return", false}, {132, "Return", true}, {106, "Return", false}}, 0},
  };
  for (const Run& run : runs) {
    InstallerSession gui;
    gui.Start(Display(), run.env);
    for (const Step& step : run.steps) {
      std::string window = gui.WaitForDialog(step.idd);
      ASSERT_FALSE(window.empty()) << gui.Stderr();
      if (step.check) check(gui, window, step.idd);
      gui.Keys({step.key});
    }
    EXPECT_EQ(gui.Finish(), run.status) << gui.Stderr();
  }
}

// A window manager that was killed leaves its check window named on the
// root, and asking about that window fails: the run goes on to its end,
// with nothing said about a failure that was to be expected.
TEST_F(GuiHostTest, StaleWindowManagerCheckIsSurvived) {
  ASSERT_EQ(lvrd::guitest::RunTool({"xprop", "-root", "-f", "_NET_SUPPORTING_WM_CHECK", "32x", "-set",
                                    "_NET_SUPPORTING_WM_CHECK", "0x3abcdef"},
                                   {{"DISPLAY", Display()}}),
            0);
  InstallerSession gui;
  gui.Start(Display());
  for (int idd : {102, 105, 132, 106}) {
    SCOPED_TRACE(idd);
    ASSERT_FALSE(gui.WaitForDialog(idd).empty()) << gui.Stderr();
    gui.Keys({"Return"});
  }
  EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();
  EXPECT_EQ(gui.Stderr(), "");
  std::vector<std::string> transcript = gui.Transcript();
  ASSERT_FALSE(transcript.empty());
  EXPECT_EQ(transcript.back(), R"({"event":"end","status":0,"reason":"installed"})");
  EXPECT_EQ(gui.RecordedAnswers(), "102 ok\n105 ok=C:\\Lumivard\n132 ok\n106 ok\n");
}

// The About box's icon grows with the screen's resolution as its text does:
// the width of what it draws doubles from 96 to 192 dpi.
TEST_F(GuiHostTest, AboutIconScalesWithResolution) {
  const lvrd::DialogTemplate& about_box = *res::InstallerResources().FindDialog(100);
  const lvrd::ControlTemplate& icon = about_box.controls[0];
  ASSERT_TRUE(icon.IsIcon());
  std::map<int, int> drawn_width;
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    ASSERT_EQ(lvrd::guitest::RunTool({"xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                                      "Xft.dpi:\t" + std::to_string(dpi) + "\n"},
                                     {{"DISPLAY", Display()}}),
              0);
    InstallerSession gui;
    gui.Start(Display());
    std::string welcome = gui.WaitForDialog(102);
    ASSERT_FALSE(welcome.empty()) << gui.Stderr();
    ASSERT_TRUE(gui.OpenMenu([&] { gui.Keys({"alt+space"}); }));
    gui.Keys({"a"});
    std::string about = gui.WaitForDialog(100);
    ASSERT_FALSE(about.empty()) << gui.Stderr();
    // From the icon's corner to where the first text starts, once the box
    // is painted: the window is mapped before that, and a busy program may
    // leave it blank for longer than a screenshot waits to see it steady.
    auto painted = [&](const GreyImage& image) {
      Area area = lvrd::guitest::ControlArea(about_box, icon, image.width, image.height);
      Area text = lvrd::guitest::ControlArea(about_box, about_box.controls[1], image.width, image.height);
      int left = image.width, right = -1;
      for (int y = area.y; y < std::min(image.height, area.y + text.x); ++y)
        for (int x = area.x; x < text.x; ++x)
          if (image.At(x, y) < 110) left = std::min(left, x), right = std::max(right, x);
      drawn_width[dpi] = right - left + 1;
      return right >= 0 && lvrd::guitest::AnalyseText(image, text.x, text.y, text.w, text.h).shapes > 0;
    };
    EXPECT_TRUE(WaitForPicture(gui, about, "100_about_" + std::to_string(dpi) + "dpi", painted));
    EXPECT_EQ(gui.LeaveAboutAndCancel(welcome), 1) << gui.Stderr();
  }
  EXPECT_GT(drawn_width[96], 16);
  EXPECT_NEAR(drawn_width[192], 2 * drawn_width[96], 2);
}

// What a window costs is mostly the font; the rest is kept down by sharing
// the program's C++ runtime with the module and by leaving curses out of a
// gui run. Either creeping back costs about a megabyte.
TEST_F(GuiHostTest, WindowMapsNeitherASecondCxxRuntimeNorCurses) {
  InstallerSession gui;
  gui.Start(Display());
  std::string window = gui.WaitForDialog(102);
  ASSERT_FALSE(window.empty()) << gui.Stderr();
  std::ifstream maps("/proc/" + std::to_string(gui.Pid()) + "/maps");
  std::set<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    size_t slash = line.find('/');
    if (slash != std::string::npos) files.insert(std::filesystem::path(line.substr(slash)).filename());
  }
  gui.Keys({"Escape"});
  ASSERT_FALSE(gui.WaitForDialog(130).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 1) << gui.Stderr();

  ASSERT_TRUE(files.count("lvrd_install_gui.so")) << "not a gui run";
  for (const std::string& file : files) {
    if (LVRD_STATIC_CURSES) {
      EXPECT_EQ(file.rfind("libncurses", 0), std::string::npos) << file;
      EXPECT_EQ(file.rfind("libtinfo", 0), std::string::npos) << file;
    }
    if (LVRD_STATIC_CXX_RUNTIME) {
      EXPECT_EQ(file.rfind("libstdc++", 0), std::string::npos) << file;
    }
  }
}

TEST(GuiHostStart, WithoutDisplay) {
  struct Row {
    std::map<std::string, std::string> env;
    const char* says;      // in the error, or null
    const char* not_says;  // never in it, or null
  } rows[] = {
      {{{"LVRD_UI", "gui"}, {"DISPLAY", ":65000"}}, "LVRD_UI=gui: cannot open the X display \":65000\"", nullptr},
      {{{"LVRD_UI", "gui"}, {"DISPLAY", ""}}, "LVRD_UI=gui: no X display to open", nullptr},
      // Probing for a display when LVRD_UI is unset is silent.
      {{{"LVRD_UI", ""}, {"DISPLAY", ":65000"}}, "no way to show dialogs", "cannot open the X display"},
  };
  for (const Row& row : rows) {
    InstallerSession session;
    session.Start(row.env.at("DISPLAY"), row.env);
    EXPECT_EQ(session.Finish(), 2);
    std::string error = session.Stderr();
    if (row.says) {
      EXPECT_NE(error.find(row.says), std::string::npos) << error;
    }
    if (row.not_says) {
      EXPECT_EQ(error.find(row.not_says), std::string::npos) << error;
    }
    EXPECT_TRUE(session.Transcript().empty());
  }
}

// The program and its module copied to `directory`, the module asking for
// `needed` in place of libXrender (as long a name): a system without that
// library, as a minimal desktop install may be.
void CopyMediaProgram(const std::string& directory, const std::string& needed = "libXrender.so.1") {
  std::filesystem::path built(LVRD_INSTALL_BINARY);
  std::filesystem::copy_file(built, directory + "/lvrd_install");
  std::ifstream in(built.parent_path() / "lvrd_install_gui.so", std::ios::binary);
  std::string module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = module.find(std::string("libXrender.so.1") + '\0');
  ASSERT_NE(at, std::string::npos) << "the module does not ask for libXrender";
  ASSERT_EQ(needed.size(), std::string("libXrender.so.1").size());
  module.replace(at, needed.size(), needed);
  std::ofstream(directory + "/lvrd_install_gui.so", std::ios::binary) << module;
}

// A display that opens and a library the module needs missing: the message
// names the library, whether the window was asked for or only tried, and a
// run that goes on in another host says it fell back.
TEST_F(GuiHostTest, MissingLibraryIsNamedNotTheDisplay) {
  struct Row {
    std::map<std::string, std::string> env;
    bool terminal;  // answered on a pseudo-terminal, as from a terminal window
    int status;
    const char* says;
  } rows[] = {
      {{{"LVRD_UI", "gui"}}, false, 2, "LVRD_UI=gui: the gui host cannot be loaded ("},
      {{{"LVRD_UI", ""}}, false, 2, "no way to show dialogs: no window (the gui host cannot be loaded ("},
      {{{"LVRD_UI", ""}, {"TERM", "dumb"}}, true, 1,
       "no window: the gui host cannot be loaded (libXrendeX.so.1: cannot open shared object file: No such file or "
       "directory); using the console instead"},
  };
  for (const Row& row : rows) {
    InstallerSession session;
    CopyMediaProgram(session.Root(), "libXrendeX.so.1");
    if (row.terminal) {
      // The console host on a terminal of `script`, closed at once (Ctrl+D).
      session.Write("run.sh", "#!/bin/sh\nprintf '\\004' | script -qec ./lvrd_install /dev/null >&2\n", true);
      session.UseProgram(session.Root() + "/run.sh");
    } else {
      session.UseProgram(session.Root() + "/lvrd_install");
    }
    session.Start(Display(), row.env);
    EXPECT_EQ(session.Finish(), row.status) << session.Stderr();
    std::string error = session.Stderr();
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
    EXPECT_NE(error.find("libXrendeX.so.1: cannot open shared object file"), std::string::npos) << error;
    EXPECT_EQ(error.find("no X display"), std::string::npos) << error;
  }
}

// A fontconfig that knows `directories` only (and the system's rules), its
// cache in `root`.
std::string FontsOnly(const std::string& root, const std::vector<std::string>& directories) {
  std::string config = root + "/fonts.conf";
  std::ofstream out(config);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
  for (const std::string& directory : directories) out << "  <dir>" << directory << "</dir>\n";
  out << "  <cachedir>" << root << "/fontcache</cachedir>\n"
      << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
  return config;
}

// A desktop of another language with Noto Sans CJK as its only Japanese
// face (as RHEL and Ubuntu have): the welcome and the caution that asks
// whether the system is Japanese are drawn in glyphs, not boxes.
TEST_F(GuiHostTest, JapaneseDrawnInAnEnglishSessionWithNotoOnly) {
  const std::string noto = "/usr/share/fonts/opentype/noto";
  if (!std::filesystem::exists(noto + "/NotoSansCJK-Regular.ttc"))
    GTEST_SKIP() << "Noto Sans CJK is not installed (apt-get install fonts-noto-cjk)";
  InstallerSession session;
  std::string config = FontsOnly(session.Root(), {"/usr/share/fonts/truetype/dejavu", noto});
  session.Start(Display(), {{"LC_ALL", "C.UTF-8"}, {"FONTCONFIG_FILE", config}});
  std::string welcome = session.WaitForDialog(102);
  ASSERT_FALSE(welcome.empty()) << session.Stderr();
  ExpectDialogDrawn(session, welcome, 102, "", "noto_only_welcome");
  session.Keys({"Return"});
  std::string caution = session.WaitForDialog(131);
  ASSERT_FALSE(caution.empty()) << session.Stderr();
  ExpectDialogDrawn(session, caution, 131, "", "noto_only_caution");
  session.Keys({"Escape"});
  session.Finish();
}

// No face that draws Japanese: said plainly, the window passed over for a
// host that can show the texts.
TEST_F(GuiHostTest, NoJapaneseFontIsSaid) {
  struct Row {
    std::map<std::string, std::string> env;
    const char* says;
  } rows[] = {
      {{{"LVRD_UI", "gui"}}, "LVRD_UI=gui: no font on this system draws Japanese"},
      {{{"LVRD_UI", ""}}, "no way to show dialogs: no window (no font on this system draws Japanese"},
  };
  for (const Row& row : rows) {
    InstallerSession session;
    std::map<std::string, std::string> env = row.env;
    env["LC_ALL"] = "C.UTF-8";
    env["FONTCONFIG_FILE"] = FontsOnly(session.Root(), {"/usr/share/fonts/truetype/dejavu"});
    session.Start(Display(), env);
    EXPECT_EQ(session.Finish(), 2) << session.Stderr();
    EXPECT_NE(session.Stderr().find(row.says), std::string::npos) << session.Stderr();
  }
}

// Started by the dynamic loader, as from a medium with no execute bits: the
// module beside the program is found, not one beside the loader.
TEST_F(GuiHostTest, StartedByTheDynamicLoaderFindsItsModule) {
  InstallerSession session;
  CopyMediaProgram(session.Root());
  session.Write("by_loader.sh", "#!/bin/sh\nexec /lib64/ld-linux-x86-64.so.2 " + session.Root() + "/lvrd_install\n", true);
  session.UseProgram(session.Root() + "/by_loader.sh");
  session.Start(Display());
  std::string window = session.WaitForDialog(102);
  ASSERT_FALSE(window.empty()) << session.Stderr();
  session.Keys({"Escape"});
  ASSERT_FALSE(session.WaitForDialog(130).empty()) << session.Stderr();
  session.Keys({"Return"});
  EXPECT_EQ(session.Finish(), 1) << session.Stderr();
}

// The installer copied away from its gui module: asked for the gui, it says
// why it cannot; otherwise it goes on without it.
TEST(GuiHostStart, WithoutItsModule) {
  struct Row {
    std::map<std::string, std::string> env;
    int status;
    const char* says;
  } rows[] = {
      {{{"LVRD_UI", "gui"}}, 2, "LVRD_UI=gui: the gui host cannot be loaded (" },
      {{{"LVRD_UI", ""}}, 2, "no way to show dialogs"},
      {{{"LVRD_UI", "answers"}, {"LVRD_ANSWERS", "answers.txt"}, {"LVRD_RECORD", ""}}, 1, nullptr},
  };
  for (const Row& row : rows) {
    InstallerSession session;
    std::string alone = session.Root() + "/lvrd_install";
    ASSERT_EQ(std::system(("cp " LVRD_INSTALL_BINARY " '" + alone + "'").c_str()), 0);
    std::ofstream(session.Root() + "/answers.txt") << "102 cancel\n130 ok\n";
    session.UseProgram(alone);
    session.Start(":65000", row.env);
    EXPECT_EQ(session.Finish(), row.status) << session.Stderr();
    if (row.says) {
      EXPECT_NE(session.Stderr().find(row.says), std::string::npos) << session.Stderr();
      EXPECT_TRUE(session.Transcript().empty());
    } else {
      EXPECT_EQ(session.Transcript().size(), 5u) << session.Stderr();  // four dialog events, the end
    }
  }
}

// A module of another build beside the program: refused before any of its
// calls is made (it has none), the file and what is wrong with it said; where
// the gui was only tried, the run goes on in the console and says why.
TEST(GuiHostStart, ModuleOfAnotherVersionIsRefused) {
  const std::string table = std::to_string(sizeof(lvrd_gui_module)) + " bytes";
  const std::string needs = "; this program needs version " + std::to_string(LVRD_GUI_ABI_VERSION) + ", " + table + ")";
  struct Row {
    const char* module;
    bool tried;  // LVRD_UI unset, on a terminal: the gui only tried
    int status;
    std::string says;
  } rows[] = {
      {LVRD_FAKE_GUI_NEWER, false, 2,
       "a module of another version (version " + std::to_string(LVRD_GUI_ABI_VERSION + 1) + ", " + table + needs},
      {LVRD_FAKE_GUI_SMALLER, false, 2,
       "a module of another version (version " + std::to_string(LVRD_GUI_ABI_VERSION) + ", " +
           std::to_string(sizeof(lvrd_gui_module) - sizeof(void*)) + " bytes" + needs},
      {LVRD_FAKE_GUI_UNNAMED, false, 2, std::string("no entry point ") + LVRD_GUI_MODULE_ENTRY},
      {LVRD_FAKE_GUI_NEWER, true, 1, "a module of another version"},
  };
  for (const Row& row : rows) {
    InstallerSession session;
    std::string root = std::filesystem::canonical(session.Root());
    std::filesystem::copy_file(LVRD_INSTALL_BINARY, root + "/lvrd_install");
    std::filesystem::copy_file(row.module, root + "/lvrd_install_gui.so");
    std::map<std::string, std::string> env = {{"LVRD_UI", "gui"}};
    if (row.tried) {
      env = {{"LVRD_UI", ""}, {"TERM", "dumb"}};
      session.Write("run.sh", "#!/bin/sh\nprintf '\\004' | script -qec ./lvrd_install /dev/null >&2\n", true);
      session.UseProgram(root + "/run.sh");
    } else {
      session.UseProgram(root + "/lvrd_install");
    }
    // No display is opened: the module is refused before.
    session.Start(":65000", env);
    EXPECT_EQ(session.Finish(), row.status) << session.Stderr();
    std::string error = session.Stderr();
    std::string prefix = row.tried ? "no window: the gui host cannot be loaded (" : "LVRD_UI=gui: the gui host cannot be loaded (";
    EXPECT_NE(error.find(prefix + root + "/lvrd_install_gui.so: " + row.says), std::string::npos) << error;
    if (row.tried) {
      EXPECT_NE(error.find("; using the console instead"), std::string::npos) << error;
    }
    EXPECT_EQ(error.find("X display"), std::string::npos) << error;
  }
}

// The module checks the program's table as the program checks the module's:
// a program of another build gets a plain refusal, not calls into the void.
TEST(GuiModuleTable, RefusesAProgramOfAnotherVersion) {
  std::string path = std::string(LVRD_BINARY_DIR) + "/lvrd_install_gui.so";
  // Kept loaded, as the program keeps it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto entry = reinterpret_cast<lvrd_gui_module_entry>(dlsym(handle, LVRD_GUI_MODULE_ENTRY));
  ASSERT_NE(entry, nullptr) << "the module has no " << LVRD_GUI_MODULE_ENTRY;
  const lvrd_gui_module* module = entry();
  ASSERT_EQ(module->version, LVRD_GUI_ABI_VERSION);
  ASSERT_EQ(module->size, sizeof(lvrd_gui_module));
  struct Row {
    uint32_t version, size;
  } rows[] = {{LVRD_GUI_ABI_VERSION + 1, sizeof(lvrd_gui_program)},
              {LVRD_GUI_ABI_VERSION, sizeof(lvrd_gui_program) - sizeof(void*)},
              {0, 0}};
  for (const Row& row : rows) {
    lvrd_gui_program program{};
    program.version = row.version;
    program.size = row.size;
    lvrd_gui_start_error error{};
    // A display that does not exist: a module that went past the check
    // would say it cannot open it.
    EXPECT_EQ(module->create_host(&program, ":65000", &error), nullptr);
    EXPECT_STREQ(error.message,
                 "LVRD_UI=gui: lvrd_install_gui.so does not fit this program (its table is of another version)");
    EXPECT_EQ(error.status, 2);
    EXPECT_EQ(error.broken, 1);
  }
}

}  // namespace
