// The finish dialog: the installation has finished.
#pragma once

#include "platform/framework/framework.h"

class CFinishDlg : public CDialog {
 public:
  explicit CFinishDlg(CWnd* parent = nullptr);
};
