// The Japanese faces the gui host draws templates with, and their metrics.
//
// Implements: choosing a Japanese gothic and mincho face through fontconfig
// (IPAGothic and IPAMincho first, then other systems' Japanese faces, by
// language and coverage, whatever the session's language), registering
// them with FLTK, the point size
// at the screen's resolution (Xft.dpi, else 96 dpi), the dialog base units
// measured on the face itself.
// Does not implement: other faces, bold or italic, per-glyph fallback (FLTK
// has none: the Japanese faces are used for every text).
#pragma once

#include <X11/Xlib.h>

#include <string>

#include <FL/Enumerations.H>

#include "platform/hosts/gui/gui_dialog.h"
#include "platform/hosts/gui/gui_layout.h"

namespace lvrd::gui {

struct DialogFont {
  Fl_Font face = FL_HELVETICA;
  int size = 16;  // pixels
  DialogUnits units;
  int icon_size = 32;  // the system's icon at this resolution, in pixels
};

// Chooses the two faces; empty when done, else why none draws Japanese.
std::string ChooseJapaneseFonts();

// Registers the two faces chosen; needs the display open.
void RegisterJapaneseFonts();

// Xft.dpi from the display's resources, else 96.
double ScreenDpi(Display* display);

// The face, pixel size and base units for a template's font.
DialogFont FontForTemplate(const DialogLayout& dialog, double dpi);

// The fixed-width face of a console at 12 pt.
DialogFont ConsoleFont(double dpi);

}  // namespace lvrd::gui
