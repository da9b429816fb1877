/*
 * Finds the application, main window, icons and strings through the run in progress. Outside a
 * run, each lookup gives null or an empty string.
 */
#include "platform/framework/winapp.h"

#include "platform/framework/run_context.h"
#include "platform/window/resources.h"

// A null name becomes an empty string, never a null pointer.
CWinApp::CWinApp(LPCSTR app_name) : m_pszAppName(app_name ? app_name : "") {}

CWinApp::~CWinApp() = default;

BOOL CWinApp::InitInstance() { return TRUE; }

// The icon comes from the run's resources, not from this object.
HICON CWinApp::LoadIcon(UINT id) const { return LoadIconA(id); }

CWinApp* AfxGetApp() {
  lvrd::RunContext* run = lvrd::RunContext::InProgress();
  return run ? run->App() : nullptr;
}

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

HICON LoadIconA(UINT id) {
  lvrd::RunContext* run = lvrd::RunContext::InProgress();
  return run ? run->Resources().FindIcon(static_cast<int>(id)) : nullptr;
}

CString AfxLoadString(UINT id) {
  lvrd::RunContext* run = lvrd::RunContext::InProgress();
  return run ? run->Resources().LoadString(id) : CString();
}
