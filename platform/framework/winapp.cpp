#include "platform/framework/winapp.h"

#include "platform/window/resources.h"

namespace {
CWinApp* the_application = nullptr;
}

CWinApp::CWinApp(LPCSTR app_name) : m_pszAppName(app_name ? app_name : "") {
  the_application = this;
}

CWinApp::~CWinApp() {
  if (the_application == this) the_application = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

HICON CWinApp::LoadIcon(UINT id) const { return LoadIconA(id); }

CWinApp* AfxGetApp() { return the_application; }

CWnd* AfxGetMainWnd() { return the_application ? the_application->m_pMainWnd : nullptr; }

HICON LoadIconA(UINT id) {
  const lvrd::ResourceModule* module = lvrd::CurrentResources();
  return module ? module->FindIcon(static_cast<int>(id)) : nullptr;
}
