#include "app/install_app.h"

#include "app/install_dlg.h"

CInstallApp theApp;

CInstallApp::CInstallApp() = default;

BOOL CInstallApp::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(4);

  m_outcome = InstallOutcome();
  CInstallDlg dialog(m_outcome);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // No message loop of the framework's own: the program ends here.
  return FALSE;
}

BOOL CInstallApp::OnCmdMsg(UINT id) {
  if (id == ID_HELP) {
    OnHelp();
    return TRUE;
  }
  return CWinApp::OnCmdMsg(id);
}

lvrd::RunOutcome CInstallApp::Outcome() const {
  lvrd::RunOutcome outcome;
  outcome.succeeded = m_outcome.end == InstallEnd::kInstalled;
  outcome.reason = EndCode(m_outcome.end);
  outcome.cause = CauseCode(m_outcome.cause);
  outcome.cause_words = CauseWords(m_outcome.cause);
  // Only these causes are decided by a failed call; an errno kept from one
  // of them belongs to no cause that answered later.
  if (m_outcome.cause == InstallCause::kDirectoryNotMade || m_outcome.cause == InstallCause::kZelenvNotWritten)
    outcome.error = m_outcome.error;
  return outcome;
}
