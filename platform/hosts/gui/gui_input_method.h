// The user's input method (XIM, as FLTK 1.3 drives it) for the edit boxes.
//
// Xlib picks the input method from LC_CTYPE and XMODIFIERS, so both are set
// before the display opens. Opening it costs a connection to the input
// method's server, or without one the parse of the locale's Compose table
// (about 10 ms and a megabyte); most dialogs have no edit box, so the opening
// FLTK does with the display is made to find nothing at once, and the real
// one happens when an edit box first takes the focus.
//
// When the server goes away the edit boxes type Latin, and the context comes
// back when a server starts again (or first starts, when there was none at
// the first focus), for the box that has the focus.
//
// Implements: the user's locale for input (C.UTF-8 when theirs is missing or
// not UTF-8), XMODIFIERS, the late opening, over-the-spot pre-edit at the
// caret (FLTK's own), a server that starts or restarts while the program runs.
// Does not implement: on-the-spot pre-edit drawn inside the box.
#pragma once

#include <X11/Xlib.h>

#include <string>

class Fl_Window;

namespace lvrd::gui {

// Before XOpenDisplay: LC_CTYPE for character input. Returns the previous
// LC_CTYPE for RestoreInputLocale when the display then fails to open.
std::string PrepareInputLocale();
void RestoreInputLocale(const std::string& previous);

// Opens FLTK's side of `display` with the input method left for later.
void OpenDisplayWithoutInputMethod(Display* display);

// An edit box of `window` has the focus: the input method opens (when it is
// not open) and serves that window.
void OpenInputMethod(Fl_Window& window);

}  // namespace lvrd::gui
