#include "platform/window/host.h"

#include "platform/window/dialog_window.h"

namespace lvrd {
// Without a screen, dialog units become pixels as for a 16-pixel font.
RECT Host::ClientRect(const DialogWindow& window) const {
  const DialogTemplate& dialog = window.Template();
  return RECT{0, 0, MulDiv(dialog.cx, 8, 4), MulDiv(dialog.cy, 16, 8)};
}


}  // namespace lvrd
