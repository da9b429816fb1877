// The Japanese faces the gui host draws templates with, and their metrics.
//
// Implements: registering IPAGothic and IPAMincho with FLTK, the point size
// at the screen's resolution (Xft.dpi, else 96 dpi), the dialog base units
// measured on the face itself.
// Does not implement: other faces, bold or italic, per-glyph fallback (FLTK
// has none: the Japanese faces are used for every text).
#pragma once

#include <X11/Xlib.h>

#include <FL/Enumerations.H>

#include "platform/window/resources.h"
#include "platform/hosts/gui/gui_layout.h"

namespace lvrd::gui {

struct DialogFont {
  Fl_Font face = FL_HELVETICA;
  int size = 16;  // pixels
  DialogUnits units;
};

// Registers the two faces; needs the display open.
void RegisterJapaneseFonts();

// Xft.dpi from the display's resources, else 96.
double ScreenDpi(Display* display);

// The face, pixel size and base units for a template's font.
DialogFont FontForTemplate(const DialogTemplate& dialog, double dpi);

}  // namespace lvrd::gui
