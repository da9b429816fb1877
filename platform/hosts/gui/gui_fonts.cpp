// The Japanese faces of the gui host; see gui_fonts.h for what is and is not
// implemented.
#include "platform/hosts/gui/gui_fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace lvrd::gui {
namespace {

// FLTK keeps these pointers; the leading space is its "regular style" prefix.
const char kGothicName[] = " IPAGothic";
const char kMinchoName[] = " IPAMincho";
constexpr Fl_Font kGothic = FL_FREE_FONT;
constexpr Fl_Font kMincho = FL_FREE_FONT + 1;

// IPAMincho's hair-thin strokes, smoothed at the sizes dialogs use, come out
// grey, and dense kanji such as 続行 then look disabled. Fitted to the pixel
// grid and drawn without smoothing, as a bitmap face draws there, they are
// black. Larger sizes have strokes thick enough to smooth.
const char kCrispSmallMincho[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="family"><string>IPAMincho</string></test>
    <test name="pixelsize" compare="less"><double>22</double></test>
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="autohint" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
  </match>
</fontconfig>
)";

}  // namespace

void RegisterJapaneseFonts() {
  FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kCrispSmallMincho), FcFalse);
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
