// The application object: starts the welcome dialog and ends when it closes.
#pragma once

#include "platform/framework/framework.h"

class CInstallApp : public CWinApp {
 public:
  CInstallApp();
  BOOL InitInstance() override;
  BOOL OnCmdMsg(UINT id) override;
};

extern CInstallApp theApp;
