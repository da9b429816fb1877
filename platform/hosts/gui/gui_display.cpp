// Noting a lost X connection and surviving failed requests; see
// gui_display.h.
#include "platform/hosts/gui/gui_display.h"

#include <errno.h>

#include <csignal>
#include <cstdio>

namespace lvrd::gui {
namespace {

volatile std::sig_atomic_t lost = 0;
bool error_told = false;

// Xlib calls this once, when a read or write on the connection fails...
int NoteLoss(Display*) {
  lost = 1;
  return 0;
}

// ...and then this, which would exit the process; returning instead leaves
// the display marked unusable, every later call a no-op.
void GoOnWithoutDisplay(Display*, void*) {}

// Xlib's own handler ends the process on any failed request. Windows of
// other clients vanish at any moment (a window manager's check window after
// it crashed, a menu's window, a window being unmapped as it takes the
// focus): requests about them fail in the normal course of things and are
// not worth a word. Anything else is told once, and the run goes on.
int SurviveError(Display* display, XErrorEvent* error) {
  switch (error->error_code) {
    case BadWindow:
    case BadDrawable:
    case BadMatch:
      return 0;
    default:
      break;
  }
  if (error_told) return 0;
  error_told = true;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error %s (request %d.%d); further X errors are not shown\n",
               program_invocation_short_name, text, error->request_code, error->minor_code);
  return 0;
}

}  // namespace

void WatchDisplay(Display* display) {
  XSetIOErrorHandler(NoteLoss);
  XSetIOErrorExitHandler(display, GoOnWithoutDisplay, nullptr);
  XSetErrorHandler(SurviveError);
}

bool DisplayLost() { return lost != 0; }

}  // namespace lvrd::gui
