// The real lvrd_install on a desktop like a user's: a window manager
// (openbox) and, where a test needs one, a Japanese input method (fcitx5
// with anthy), each on an Xvfb of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "res/installer_resources.h"
#include "tests/gui/desktop.h"
#include "tests/gui/gui_session.h"

namespace {

using lvrd::guitest::Area;
using lvrd::guitest::InputMethodServer;
using lvrd::guitest::InstallerSession;
using lvrd::guitest::VirtualScreen;
using lvrd::guitest::WindowGeometry;
using lvrd::guitest::WindowManager;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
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

  gui.Keys({"space", "Return"});
  gui.Keys({"Return"});
  ASSERT_FALSE(gui.WaitForDialog(132).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  ASSERT_FALSE(gui.WaitForDialog(106).empty()) << gui.Stderr();
  gui.Keys({"Return"});
  EXPECT_EQ(gui.Finish(), 0) << gui.Stderr();

  EXPECT_EQ(gui.RecordedAnswers(), "102 ok\n105 ok=C:\\日本語\n132 ok\n106 ok\n");
  EXPECT_TRUE(Contains(gui.Transcript(),
                       R"({"event":"run","command":"copy_lvrd C:\\日本語    Z:\\usr\\lib","status":0})"));
  EXPECT_TRUE(gui.Exists("drive/日本語"));
  EXPECT_FALSE(gui.Exists("drive/nihongo"));
  std::string zelenv = gui.Read("drive/日本語/zelenv");
  EXPECT_NE(zelenv.find("ZEL_PATH=C:\\\x93\xfa\x96\x7b\x8c\xea"), std::string::npos) << zelenv;
  EXPECT_EQ(gui.Read("batch-args"), "C:\\日本語\nZ:\\usr\\lib\n");
}

}  // namespace
