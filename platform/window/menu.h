// A window's system menu, as items a host draws and picks from.
#pragma once

#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace lvrd {

struct MenuItem {
  UINT flags;        // MF_STRING, MF_SEPARATOR, MF_GRAYED
  UINT id;           // the command sent as WM_SYSCOMMAND
  std::string text;  // CP932; '&' marks the access key
  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

class Menu {
 public:
  void Append(UINT flags, UINT id, const char* text);
  const std::vector<MenuItem>& Items() const { return items_; }

  // Restore, Move, Minimize, Close: what a dialog's system menu starts with.
  void ResetToSystemDefault();

 private:
  std::vector<MenuItem> items_;
};

}  // namespace lvrd
