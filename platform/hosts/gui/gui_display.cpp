// Noting a lost X connection; see gui_display.h.
#include "platform/hosts/gui/gui_display.h"

#include <csignal>

namespace lvrd::gui {
namespace {

volatile std::sig_atomic_t lost = 0;

// Xlib calls this once, when a read or write on the connection fails...
int NoteLoss(Display*) {
  lost = 1;
  return 0;
}

// ...and then this, which would exit the process; returning instead leaves
// the display marked unusable, every later call a no-op.
void GoOnWithoutDisplay(Display*, void*) {}

}  // namespace

void WatchDisplay(Display* display) {
  XSetIOErrorHandler(NoteLoss);
  XSetIOErrorExitHandler(display, GoOnWithoutDisplay, nullptr);
}

bool DisplayLost() { return lost != 0; }

}  // namespace lvrd::gui
