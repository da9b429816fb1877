#include "app/install_app.h"

#include "app/install_dlg.h"

CInstallApp theApp;

CInstallApp::CInstallApp() = default;

BOOL CInstallApp::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(4);

  CInstallDlg dialog;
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
