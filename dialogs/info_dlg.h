// The information dialog: a notice with one OK button.
#pragma once

#include "platform/framework/framework.h"

class CInfoDlg : public CDialog {
 public:
  explicit CInfoDlg(CWnd* parent = nullptr);

  CString m_strMessage;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
};
