// CMenu: a window's system menu, as items the host draws and picks from.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/win_types.h"

struct MenuItem {
  UINT flags;        // MF_STRING, MF_SEPARATOR, MF_GRAYED
  UINT id;           // the command sent as WM_SYSCOMMAND
  std::string text;  // CP932; '&' marks the access key
  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

class CMenu {
 public:
  BOOL AppendMenu(UINT flags, UINT id = 0, LPCSTR text = nullptr);
  UINT GetMenuItemCount() const { return static_cast<UINT>(items_.size()); }
  const std::vector<MenuItem>& Items() const { return items_; }

  // The window's own menu object already is the wrapper; kept for the
  // framework's calling convention.
  static CMenu* FromHandle(CMenu* menu) { return menu; }

  // Restore, Move, Minimize, Close: what a dialog's system menu starts with.
  void ResetToSystemDefault();

 private:
  std::vector<MenuItem> items_;
};
