// The welcome dialog, the program's only main window. OK runs the install
// sequence; Cancel shows the abort notice; its system menu opens the About box.
#pragma once

#include "platform/framework/framework.h"

class CInstallDlg : public CDialog {
 public:
  explicit CInstallDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

 protected:
  void OnOK() override;
  void OnCancel() override;
  void OnSysCommand(UINT id, LPARAM lparam) override;
  void OnPaint() override;
  HCURSOR OnQueryDragIcon() override;

  HICON m_hIcon;
};
