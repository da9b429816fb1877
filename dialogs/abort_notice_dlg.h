// The abort notice: the run is being stopped, and why (the caller's text).
#pragma once

#include "platform/framework/framework.h"

class CAbortNoticeDlg : public CDialog {
 public:
  explicit CAbortNoticeDlg(CWnd* parent = nullptr);

  CString m_strMessage;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
};
