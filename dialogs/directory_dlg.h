// The directory prompt: asks for the install path; OK copies the typed text back.
#pragma once

#include "platform/framework/framework.h"

class CDirectoryDlg : public CDialog {
 public:
  explicit CDirectoryDlg(CWnd* parent = nullptr);

  CString m_strDirectory;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
};
