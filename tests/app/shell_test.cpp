// The application shell: the welcome dialog's menu, About box, iconic
// painting, cancel, and InitInstance.
#include <gtest/gtest.h>

#include "app/install_app.h"
#include "app/install_dlg.h"
#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "res/resource.h"
#include "tests/support/scripted_host.h"

namespace {

using lvrd::DialogWindow;
using lvrd::testing::ScopedHost;
using lvrd::testing::ScriptedHost;

// The installer's resources, with string 101 replaced.
class ResourcesWithAboutText : public lvrd::ResourceModule {
 public:
  // Every lookup except the About string is forwarded to a fresh res::InstallerResources().
  // Passing "" lets a test check what the welcome dialog does when that string is empty.
  explicit ResourcesWithAboutText(std::string about) : about_(std::move(about)) {}
  const lvrd::DialogTemplate* FindDialog(int id) const override {
    return res::InstallerResources().FindDialog(id);
  }
  std::vector<int> DialogIds() const override { return res::InstallerResources().DialogIds(); }
  const lvrd::IconResource* FindIcon(int id) const override {
    return res::InstallerResources().FindIcon(id);
  }
  std::string LoadString(UINT id) const override {
    // Only IDS_ABOUTBOX is answered from about_; every other id comes from the installer's own
    // string table.
    return id == IDS_ABOUTBOX ? about_ : res::InstallerResources().LoadString(id);
  }

 private:
  std::string about_;
};

// Ids record each separator as 0. Texts are converted from CP932 to UTF-8 so they can be compared
// with the UTF-8 literals in these tests.
struct MenuSeen {
  std::vector<UINT> ids;
  std::vector<std::string> texts;
  bool centered = false;
};

// Queues the two steps on host before DoModal. The first records the welcome dialog's system menu
// and cancels with Esc. The second answers the abort notice that cancelling brings up.
MenuSeen ShowWelcomeAndReadMenu(ScriptedHost& host) {
  MenuSeen seen;
  host.Then(IDD_INSTALL_DIALOG, [&](DialogWindow& w) {
    for (const lvrd::MenuItem& item : w.SystemMenu().Items()) {
      // Separators are stored as 0, whatever their own id, so expected lists can mark them
      // plainly.
      seen.ids.push_back(item.IsSeparator() ? 0 : item.id);
      seen.texts.push_back(lvrd::text::Cp932ToUtf8(item.text));
    }
    seen.centered = w.IsCentered();
    w.PressEscape();
  });
  host.ThenOk(IDD_ABORT_NOTICE);
  InstallOutcome outcome;
  CInstallDlg dialog(outcome);
  dialog.DoModal();
  return seen;
}

TEST(Shell, WelcomeMenuGetsTheAboutItemAfterASeparator) {
  ScriptedHost host;
  ScopedHost scope(host, res::InstallerResources(), &theApp);
  MenuSeen seen = ShowWelcomeAndReadMenu(host);
  // After the standard system commands, a separator and the About item with id 0x0010 are appended
  // at the end.
  EXPECT_EQ(seen.ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE, 0, 0x0010}));
  EXPECT_EQ(seen.texts.back(), "バージョン情報(lvrd_install) (&A)...");
  EXPECT_TRUE(seen.centered);
}

TEST(Shell, EmptyAboutStringAddsNoMenuItems) {
  ScriptedHost host;
  ResourcesWithAboutText resources("");
  ScopedHost scope(host, resources, &theApp);
  MenuSeen seen = ShowWelcomeAndReadMenu(host);
  // With an empty About string, neither the separator nor the About item is appended.
  EXPECT_EQ(seen.ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE}));
}

TEST(Shell, SystemCommandsInTheAboutRangeOpenTheAboutBox) {
  ScriptedHost host;
  ScopedHost scope(host, res::InstallerResources(), &theApp);
  host.Then(IDD_INSTALL_DIALOG, [](DialogWindow& w) {
    // Of these ids, 0x0010, 0x0015 and 0x001F open the About box. 0x0020 and 0x000F fall outside
    // that range and open nothing, which is why ShownIds holds exactly three 100s.
    for (UINT id : {0x0010u, 0x0015u, 0x001Fu, 0x0020u, 0x000Fu}) w.ChooseSystemCommand(id);
    w.PushButton(IDCANCEL);
  });
  // The three About boxes are dismissed with OK, Esc and the close box, so each way is shown to
  // return to the welcome dialog.
  host.ThenOk(IDD_ABOUTBOX).ThenEscape(IDD_ABOUTBOX).ThenClose(IDD_ABOUTBOX).ThenOk(IDD_ABORT_NOTICE);
  InstallOutcome outcome;
  CInstallDlg dialog(outcome);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(host.ShownIds(), (std::vector<int>{102, 100, 100, 100, 130}));
  // ScriptFinished fails if any queued step was left unused, for example an About box that never
  // opened.
  EXPECT_TRUE(host.ScriptFinished());
}

TEST(Shell, CancelShowsTheEmptyAbortNoticeOnce) {
  // Runs the same expectations twice through pointers to member functions: once for Esc and once
  // for the close box.
  for (auto cancel : {&DialogWindow::PressEscape, &DialogWindow::PressCloseBox}) {
    ScriptedHost host;
    ScopedHost scope(host, res::InstallerResources(), &theApp);
    host.Then(IDD_INSTALL_DIALOG, [cancel](DialogWindow& w) { (w.*cancel)(); });
    host.ThenOk(IDD_ABORT_NOTICE);
    InstallOutcome outcome;
  CInstallDlg dialog(outcome);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(host.ShownIds(), (std::vector<int>{102, 130}));
    // Shown()[1] is the abort notice, and its text is expected to be empty.
    EXPECT_EQ(host.Shown()[1].text, "");
  }
}

struct DrawnIcon {
  int x, y;
  const lvrd::IconResource* icon;
};

// Counts erases and records each icon draw with its position and resource, so iconic painting can
// be checked without a real device.
class RecordingContext : public lvrd::DeviceContext {
 public:
  int erased = 0;
  std::vector<DrawnIcon> icons;
  void EraseBackground() override { ++erased; }
  void DrawIcon(int x, int y, const lvrd::IconResource& icon) override { icons.push_back({x, y, &icon}); }
};

// Records the messages the welcome dialog sends itself.
class WatchedInstallDlg : public CInstallDlg {
 public:
  explicit WatchedInstallDlg(InstallOutcome& outcome) : CInstallDlg(outcome) {}
  std::vector<std::pair<UINT, WPARAM>> messages;
  // Logs each message and its wparam before passing it on, so the order of self-sent messages and
  // the context they carry can be asserted.
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    messages.emplace_back(message, wparam);
    return CInstallDlg::WindowProc(message, wparam, lparam);
  }
};

TEST(Shell, IconicWelcomePaintsItsIconCentred) {
  struct Row {
    int width, height, x, y;
  };
  // For 373x191, (373-31)/2 = 171 and (191-31)/2 = 80. For 20x9, -11/2 = -5 and -22/2 = -11.
  const Row rows[] = {
      {372, 190, 170, 79},  // even: (372-32+1)/2, (190-32+1)/2
      {373, 191, 171, 80},  // odd
      {32, 32, 0, 0},
      {20, 9, -5, -11},     // smaller than the icon: rounds toward zero
  };
  for (const Row& row : rows) {
    ScriptedHost host;
    // The client size is all that decides where the icon lands.
    host.client_rect = RECT{0, 0, row.width, row.height};
    ScopedHost scope(host, res::InstallerResources(), &theApp);
    RecordingContext restored, minimised;
    InstallOutcome outcome;
    WatchedInstallDlg dialog(outcome);
    HICON drag_icon = nullptr;
    host.Then(IDD_INSTALL_DIALOG, [&](DialogWindow& w) {
      // A paint while restored must neither erase the background nor draw the icon.
      w.Paint(restored);
      w.ChooseSystemCommand(SC_MINIMIZE);
      // Cleared after minimising, so that messages[0] is the WM_PAINT of the iconic paint.
      dialog.messages.clear();
      w.Paint(minimised);
      // The returned handle is compared with the IDR_MAINFRAME icon resource pointer.
      drag_icon = reinterpret_cast<HICON>(dialog.SendMessage(WM_QUERYDRAGICON));
      w.ChooseSystemCommand(SC_RESTORE);
      w.PushButton(IDCANCEL);
    });
    host.ThenOk(IDD_ABORT_NOTICE);
    dialog.DoModal();

    const lvrd::IconResource* icon = res::InstallerResources().FindIcon(IDR_MAINFRAME);
    EXPECT_EQ(restored.erased, 0);
    EXPECT_TRUE(restored.icons.empty());
    EXPECT_EQ(minimised.erased, 1);
    ASSERT_EQ(minimised.icons.size(), 1u);
    EXPECT_EQ(minimised.icons[0].x, row.x) << row.width;
    EXPECT_EQ(minimised.icons[0].y, row.y) << row.height;
    EXPECT_EQ(minimised.icons[0].icon, icon);
    EXPECT_EQ(drag_icon, icon);
    // WM_PAINT, then WM_ICONERASEBKGND carrying the paint context.
    ASSERT_GE(dialog.messages.size(), 2u);
    EXPECT_EQ(dialog.messages[0].first, WM_PAINT);
    EXPECT_EQ(dialog.messages[1].first, WM_ICONERASEBKGND);
    // WM_ICONERASEBKGND's wparam must be the address of the context given to Paint.
    EXPECT_EQ(dialog.messages[1].second, reinterpret_cast<WPARAM>(&minimised));
  }
}

TEST(Shell, InitInstanceRunsTheWelcomeDialogAndReturnsFalse) {
  ScriptedHost host;
  ScopedHost scope(host, res::InstallerResources(), &theApp);
  host.ThenCancel(IDD_INSTALL_DIALOG).ThenOk(IDD_ABORT_NOTICE);
  EXPECT_EQ(AfxGetApp(), &theApp);
  // InitInstance runs the welcome dialog modally, returns FALSE, and leaves m_pMainWnd null.
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  EXPECT_EQ(host.ShownIds(), (std::vector<int>{102, 130}));
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

TEST(Shell, HelpCommandIsHandledAndDoesNothing) {
  // Checked before any host is set up: ID_HELP is claimed, while an unknown id is not.
  EXPECT_EQ(theApp.OnCmdMsg(ID_HELP), TRUE);
  EXPECT_EQ(theApp.OnCmdMsg(0x1234), FALSE);
  ScriptedHost host;
  ScopedHost scope(host, res::InstallerResources(), &theApp);
  host.Then(IDD_INSTALL_DIALOG, [](DialogWindow& w) {
    // A help request opens no dialog: only the abort notice is scripted, and the dialog still ends
    // as IDCANCEL.
    w.RequestHelp();
    w.PushButton(IDCANCEL);
  });
  host.ThenOk(IDD_ABORT_NOTICE);
  InstallOutcome outcome;
  CInstallDlg dialog(outcome);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
