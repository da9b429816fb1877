// The dialog framework: data exchange, focus, the end of a modal loop,
// system commands, through a scripted host and the installer's templates.
#include <functional>

#include <gtest/gtest.h>

#include "dialogs/abort_notice_dlg.h"
#include "dialogs/caution_dlg.h"
#include "dialogs/directory_dlg.h"
#include "dialogs/finish_dlg.h"
#include "dialogs/info_dlg.h"
#include "platform/framework/run_context.h"
#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/system.h"
#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "res/resource.h"
#include "tests/support/scripted_host.h"

namespace {

using lvrd::DialogWindow;
using lvrd::testing::ScopedHost;
using lvrd::testing::ScriptedHost;
using lvrd::text::Utf8ToCp932;

// Fixture for the dialog tests: host is declared before scope, which takes it by reference, so
// host is built first and destroyed last.
class DialogTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  ScopedHost scope{host, res::InstallerResources()};
};

TEST_F(DialogTest, MessageShownAndReturnedUnchanged) {
  CCautionDlg caution;
  caution.m_strMessage = Utf8ToCp932("D:\\ドライブはＣＤＲＯＭです。");
  // The step runs when dialog 131 opens: typing into control 1000 must leave both the shown text
  // and the member unchanged, as the checks below confirm.
  host.Then(131, [](DialogWindow& w) {
    // Read-only: typing changes nothing.
    w.TypeText(1000, "typed");
    w.PushButton(IDOK);
  });
  EXPECT_EQ(caution.DoModal(), IDOK);
  // Shown() reports UTF-8 while m_strMessage holds CP932, so these two checks cover the conversion
  // in both directions.
  EXPECT_EQ(host.Shown()[0].text, "D:\\ドライブはＣＤＲＯＭです。");
  EXPECT_EQ(caution.m_strMessage, Utf8ToCp932("D:\\ドライブはＣＤＲＯＭです。"));
}

TEST_F(DialogTest, DirectoryExchangeOnOkOnlyAndKeptBetweenShowings) {
  CDirectoryDlg directory;
  EXPECT_EQ(directory.m_strDirectory, "");
  directory.m_strDirectory = "C:\\Lumivard";
  // Four showings of 105 are queued: a confirmed typed value, a Cancel, an Escape and a close box.
  // Only the first may change m_strDirectory.
  host.ThenType(105, "D:\\表示")
      .Then(105, [](DialogWindow& w) {
        w.TypeText(1000, "E:\\discarded");
        w.PushButton(IDCANCEL);
      })
      .Then(105, [](DialogWindow& w) {
        w.TypeText(1000, "F:\\also discarded");
        w.PressEscape();
      })
      .ThenClose(105);

  EXPECT_EQ(directory.DoModal(), IDOK);
  EXPECT_EQ(directory.m_strDirectory, Utf8ToCp932("D:\\表示"));
  EXPECT_EQ(directory.DoModal(), IDCANCEL);
  EXPECT_EQ(directory.m_strDirectory, Utf8ToCp932("D:\\表示"));
  EXPECT_EQ(directory.DoModal(), IDCANCEL);
  EXPECT_EQ(directory.DoModal(), IDCANCEL);
  EXPECT_EQ(directory.m_strDirectory, Utf8ToCp932("D:\\表示"));
  ASSERT_EQ(host.Shown().size(), 4u);
  EXPECT_EQ(host.Shown()[0].text, "C:\\Lumivard");
  EXPECT_EQ(host.Shown()[1].text, "D:\\表示");  // the second showing keeps the text
  EXPECT_EQ(host.Shown()[3].text, "D:\\表示");
}

TEST_F(DialogTest, SingleLineEditKeepsTheFirstLineOfPastedText) {
  CDirectoryDlg directory;
  // The pasted text has two lines joined by CRLF; only the part before the CRLF may reach the
  // member.
  host.ThenType(105, "C:\\one\r\nC:\\two");
  directory.DoModal();
  EXPECT_EQ(directory.m_strDirectory, "C:\\one");
}

TEST_F(DialogTest, FocusStartsOnTheFirstTabStop) {
  struct Row {
    int idd;
    int focused_id;
  };
  // Each row pairs a dialog template id with the control expected to hold focus at start. Every
  // row expects control 1.
  const Row rows[] = {{105, 1}, {106, 1}, {130, 1}, {131, 1}, {132, 1}};
  for (const Row& row : rows) {
    CDialog dialog(row.idd);
    int focused = 0;
    host.Then(row.idd, [&](DialogWindow& w) {
      // The focused control's id is read before Enter ends the dialog with IDOK.
      focused = w.Controls()[w.FocusIndex()].control->id;
      w.PressEnter();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << row.idd;
    EXPECT_EQ(focused, row.focused_id) << row.idd;
  }
}

TEST_F(DialogTest, TabOrderAndEnterOnTheFocusedButton) {
  CCautionDlg caution;
  std::vector<int> order;
  host.Then(131, [&](DialogWindow& w) {
    // Four forward moves record 1, 2, 1000, 1: the ring has three stops and wraps from 1000 back
    // to 1. The loop leaves focus on 2.
    for (int i = 0; i < 4; ++i) {
      order.push_back(w.Controls()[w.FocusIndex()].control->id);
      w.MoveFocus(false);
    }
    w.MoveFocus(true);
    // Two backward moves go from 2 to 1, then wrap from 1 to 1000, which is the last recorded
    // entry.
    w.MoveFocus(true);  // back from the first to the last
    order.push_back(w.Controls()[w.FocusIndex()].control->id);
    w.SetFocusIndex(1);
    // Control 2 is IDCANCEL, so Enter on the focused button ends the dialog with IDCANCEL and not
    // with the default.
    w.PressEnter();     // the focused 中止, not the default 続行
  });
  EXPECT_EQ(caution.DoModal(), IDCANCEL);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1000, 1, 1000}));
}

TEST_F(DialogTest, CancelOnAOneButtonDialogAndTheCloseBox) {
  CAbortNoticeDlg notice;
  // Escape, the Close system command and the close box each give IDCANCEL, even on dialogs with a
  // single button.
  host.ThenEscape(130);
  EXPECT_EQ(notice.DoModal(), IDCANCEL);
  CInfoDlg info;
  host.Then(132, [](DialogWindow& w) { w.ChooseSystemCommand(SC_CLOSE); });
  EXPECT_EQ(info.DoModal(), IDCANCEL);
  CFinishDlg finish;
  host.ThenClose(106);
  EXPECT_EQ(finish.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, SystemCommandsKeepTheirDefaultEffect) {
  CInfoDlg info;
  std::vector<bool> iconic;
  host.Then(132, [&](DialogWindow& w) {
    w.ChooseSystemCommand(SC_MINIMIZE);
    iconic.push_back(w.IsIconic());
    w.ChooseSystemCommand(SC_RESTORE);
    iconic.push_back(w.IsIconic());
    w.ChooseSystemCommand(SC_MOVE);
    w.ChooseSystemCommand(SC_MAXIMIZE | 0x2);  // low bits are the system's own
    // This pushes HasEnded, not IsIconic: false means neither Move nor Maximize ended the dialog.
    iconic.push_back(w.HasEnded());
    // A help request must not end the dialog either. Only the IDOK push does, so DoModal returns
    // IDOK.
    w.RequestHelp();
    w.PushButton(IDOK);
  });
  EXPECT_EQ(info.DoModal(), IDOK);
  EXPECT_EQ(iconic, (std::vector<bool>{true, false, false}));
}

// A dialog whose OK ends it and then shows another dialog from the handler.
class EndsThenShows : public CDialog {
 public:
  EndsThenShows() : CDialog(132) {}
  bool ended_before_nested = false;
  int nested_result = 0;

 protected:
  // The base OnOK runs first and marks the dialog ended. A nested modal dialog is then opened
  // while the outer loop must still be waiting for this handler to return.
  void OnOK() override {
    CDialog::OnOK();
    // m_hWnd is tested before use; it is true only if the base call has already marked the window
    // ended.
    ended_before_nested = m_hWnd && m_hWnd->HasEnded();
    CCautionDlg nested;
    nested_result = nested.DoModal();
  }
};

TEST_F(DialogTest, EndDialogEndsTheLoopOnlyAfterTheHandlerReturns) {
  EndsThenShows dialog;
  host.ThenOk(132).ThenCancel(131);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.ended_before_nested);
  EXPECT_EQ(dialog.nested_result, IDCANCEL);
  EXPECT_EQ(host.ShownIds(), (std::vector<int>{132, 131}));
  // True only when every queued answer was consumed, including the one for the nested dialog.
  EXPECT_TRUE(host.ScriptFinished());
}

// A host that cannot go on throws out of RunModal, at the first dialog or
// at one opened from a handler of another: the run ends there, every
// dialog under it too, and no user action reaches them any more.
TEST_F(DialogTest, HostEndingTheRunUnwindsEveryOpenDialog) {
  // Throws status 2 with reason "host_lost"; of these fields, only the reason is checked.
  auto lost = [](DialogWindow&) { throw lvrd::RunAborted{2, "host_lost", {}, "gone"}; };
  struct Row {
    const char* name;
    std::function<void(ScriptedHost&)> script;
    std::vector<int> shown;
  } rows[] = {
      {"at the first dialog", [&](ScriptedHost& h) { h.Then(132, lost).ThenOk(132); }, {132}},
      {"nested", [&](ScriptedHost& h) { h.ThenOk(132).Then(131, lost).ThenOk(132); }, {132, 131}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedHost ending;
    // Each row gets its own host and scope, declared in that order, so ending outlives
    // scope_of_row.
    ScopedHost scope_of_row{ending, res::InstallerResources()};
    row.script(ending);
    EndsThenShows dialog;
    std::string reason = "(returned)";
    try {
      dialog.DoModal();
    } catch (const lvrd::RunAborted& aborted) {
      reason = aborted.reason;
    }
    EXPECT_EQ(reason, "host_lost");
    EXPECT_EQ(ending.ShownIds(), row.shown);
    EXPECT_FALSE(ending.ScriptFinished()) << "an answer reached a dialog after the run ended";
  }
}

TEST_F(DialogTest, NoTemplateGivesMinusOne) {
  CDialog missing(999);
  // Resources have no template 999, so DoModal gives -1 and shows nothing.
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_TRUE(host.Shown().empty());
}

TEST(DialogOutsideARun, GivesMinusOne) {
  CInfoDlg info;
  // No fixture here, so no host is in scope and DoModal gives -1.
  EXPECT_EQ(info.DoModal(), -1);
}

// Everything a run connects is connected for its life and no longer: the
// application the program asks for, the host its dialogs open on, who
// watches them and the services its system calls reach.
TEST(RunContextTest, ConnectsTheRunForItsLifeOnly) {
  struct Opened : lvrd::RunObserver {
    std::vector<int> ids;
    void DialogOpened(const DialogWindow& window) override { ids.push_back(window.Id()); }
  };
  CWinApp app;
  ScriptedHost host;
  Opened opened;
  lvrd::FakeDriveService drives;
  drives.SetDrive('C', DRIVE_CDROM);
  // A snapshot of the services is taken before the run, so that the checks after the block can
  // compare them.
  const lvrd::SystemServices before = lvrd::CurrentSystemServices();
  {
    lvrd::SystemServices services;
    services.drives = &drives;
    // The run wires in the app, host, resources and services only until this block closes.
    lvrd::RunContext run(&app, host, res::InstallerResources(), services);
    run.Observers().Add(opened);
    EXPECT_EQ(AfxGetApp(), &app);
    // The drive type comes from the fake service set to CDROM for C.
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_CDROM));
    host.ThenOk(IDD_INFORMATION);
    CInfoDlg info;
    EXPECT_EQ(info.DoModal(), IDOK);
  }
  EXPECT_EQ(opened.ids, std::vector<int>{IDD_INFORMATION});
  // After the block the app is gone, the services are back to the snapshot, and a new dialog gives
  // -1 while the host still counts one showing.
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(lvrd::CurrentSystemServices().drives, before.drives);
  EXPECT_EQ(lvrd::CurrentSystemServices().watcher, before.watcher);
  CInfoDlg after;
  EXPECT_EQ(after.DoModal(), -1);
  EXPECT_EQ(host.Shown().size(), 1u);
}

}  // namespace
