// The application object: starts the welcome dialog and ends when it closes.
#pragma once

#include "install/install_outcome.h"
#include "platform/framework/framework.h"

class CInstallApp : public CWinApp {
 public:
  CInstallApp();
  BOOL InitInstance() override;
  BOOL OnCmdMsg(UINT id) override;
  lvrd::RunOutcome Outcome() const override;

 private:
  // Outlives the welcome dialog, so a run a host cuts short keeps its cause.
  InstallOutcome m_outcome;
};

extern CInstallApp theApp;
