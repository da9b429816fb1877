// The welcome dialog, the program's only main window. OK runs the install
// sequence; Cancel shows the abort notice; its system menu opens the About box.
// How the run ended goes to `outcome`, which the caller keeps.
#pragma once

#include "install/install_outcome.h"
#include "platform/framework/framework.h"

class CInstallDlg : public CDialog {
 public:
  explicit CInstallDlg(InstallOutcome& outcome, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

 protected:
  void OnOK() override;
  void OnCancel() override;
  void OnSysCommand(UINT id, LPARAM lparam) override;
  void OnPaint() override;
  HCURSOR OnQueryDragIcon() override;

  HICON m_hIcon;

 private:
  InstallOutcome& m_outcome;
};
