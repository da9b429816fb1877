// The Japanese faces of the gui host; see gui_fonts.h for what is and is not
// implemented.
#include "platform/hosts/gui/gui_fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdlib>

namespace lvrd::gui {
namespace {

// FLTK keeps these pointers; the leading space is its "regular style" prefix.
const char kGothicName[] = " IPAGothic";
const char kMinchoName[] = " IPAMincho";
constexpr Fl_Font kGothic = FL_FREE_FONT;
constexpr Fl_Font kMincho = FL_FREE_FONT + 1;

}  // namespace

void RegisterJapaneseFonts() {
  Fl::set_font(kGothic, kGothicName);
  Fl::set_font(kMincho, kMinchoName);
}

double ScreenDpi(Display* display) {
  if (const char* value = XGetDefault(display, "Xft", "dpi")) {
    double dpi = std::atof(value);
    if (dpi > 0) return dpi;
  }
  return 96;
}

DialogFont FontForTemplate(const DialogTemplate& dialog, double dpi) {
  DialogFont font;
  font.face = FaceForFontName(dialog.font) == Face::Mincho ? kMincho : kGothic;
  font.size = PointsToPixels(dialog.point_size > 0 ? dialog.point_size : 9, dpi);
  fl_font(font.face, font.size);
  font.units.base_x = BaseXFromLetterWidth(fl_width(kBaseLetters));
  font.units.base_y = fl_height();
  font.icon_size = MulDiv(32, static_cast<int>(dpi + 0.5), 96);
  return font;
}

DialogFont ConsoleFont(double dpi) {
  DialogFont font;
  // IPAGothic gives every character a half or a full cell.
  font.face = kGothic;
  font.size = PointsToPixels(12, dpi);
  return font;
}

}  // namespace lvrd::gui
