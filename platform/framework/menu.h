// CMenu: the program's handle on a window's system menu.
#pragma once

#include "platform/window/menu.h"

class CMenu {
 public:
  explicit CMenu(lvrd::Menu* menu = nullptr) : menu_(menu) {}
  BOOL AppendMenu(UINT flags, UINT id = 0, LPCSTR text = nullptr);

 private:
  lvrd::Menu* menu_;
};
