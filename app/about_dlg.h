// The About box, opened from the welcome dialog's system menu.
#pragma once

#include "platform/framework/framework.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  BOOL OnInitDialog() override;
};
