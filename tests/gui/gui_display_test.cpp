// Failed X requests against an Xvfb of the test's own: survived, and told
// once on standard error.
// gtest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/gui/gui_display.h"
#include "tests/gui/gui_session.h"

namespace {

int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A window that vanished is no news, and is never told; the first other
// failure is one line, and no failure after it, of its kind or another,
// adds a line.
TEST(GuiDisplay, FailedRequestsAreToldOnce) {
  if (!lvrd::guitest::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
  lvrd::guitest::VirtualScreen screen;
  ASSERT_TRUE(screen.Started());
  Display* display = XOpenDisplay(screen.Display().c_str());
  ASSERT_NE(display, nullptr);
  lvrd::gui::WatchDisplay(display);
  const XID nothing = 0x7FFFFF0;  // no resource of any client

  ::testing::internal::CaptureStderr();
  XUnmapWindow(display, nothing);  // BadWindow
  XSync(display, False);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    XFreePixmap(display, nothing);  // BadPixmap
    XSync(display, False);
  }
  XFreeColormap(display, nothing);  // BadColor
  XSync(display, False);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find("X error"), std::string::npos) << said;
  EXPECT_NE(said.find("further X errors are not shown"), std::string::npos) << said;
  EXPECT_FALSE(lvrd::gui::DisplayLost());
  XCloseDisplay(display);
}

}  // namespace
