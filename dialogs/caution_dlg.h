// The caution: a question answered with continue (IDOK) or stop.
#pragma once

#include "platform/framework/framework.h"

class CCautionDlg : public CDialog {
 public:
  explicit CCautionDlg(CWnd* parent = nullptr);

  CString m_strMessage;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
};
