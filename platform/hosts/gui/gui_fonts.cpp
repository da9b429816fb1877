// The Japanese faces of the gui host; see gui_fonts.h for what is and is not
// implemented.
#include "platform/hosts/gui/gui_fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace lvrd::gui {
namespace {

// FLTK keeps these pointers; the leading space is its "regular style" prefix.
std::string gothic_name = " IPAGothic";
std::string mincho_name = " IPAMincho";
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

// Faces by family, first found first: IPA where it is installed, then what
// other systems ship. Outside a Japanese session fontconfig would otherwise
// substitute a face without kana or kanji, drawn as boxes.
const char* const kGothicFamilies[] = {"IPAGothic", "Noto Sans CJK JP", "VL Gothic", "TakaoGothic",
                                       "Droid Sans Fallback"};
const char* const kMinchoFamilies[] = {"IPAMincho", "Noto Serif CJK JP", "TakaoMincho"};

// Kana, kanji, full-width letters and punctuation, as the texts use them.
const FcChar32 kJapaneseSample[] = {0x3042, 0x30A2, 0x65E5, 0x672C, 0x8A9E, 0x74B0, 0x5883, 0xFF21, 0xFF01, 0x3002};

// The family fontconfig gives for `families` asked in Japanese, when that
// face draws the sample; else empty.
std::string JapaneseFamily(const char* const* families, size_t count) {
  FcPattern* pattern = FcPatternCreate();
  for (size_t i = 0; i < count; ++i)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(families[i]));
  FcLangSet* languages = FcLangSetCreate();
  FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, languages);
  FcLangSetDestroy(languages);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string family;
  FcCharSet* characters = nullptr;
  FcChar8* name = nullptr;
  if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) == FcResultMatch &&
      FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    bool covers = true;
    for (FcChar32 character : kJapaneseSample) covers = covers && FcCharSetHasChar(characters, character);
    if (covers) family = reinterpret_cast<const char*>(name);
  }
  if (match) FcPatternDestroy(match);
  return family;
}

}  // namespace

std::string ChooseJapaneseFonts() {
  std::string gothic = JapaneseFamily(kGothicFamilies, std::size(kGothicFamilies));
  if (gothic.empty())
    return "no font on this system draws Japanese (install one, such as IPA Gothic (fonts-ipafont-gothic) or "
           "Noto Sans CJK (fonts-noto-cjk, google-noto-sans-cjk-fonts))";
  std::string mincho = JapaneseFamily(kMinchoFamilies, std::size(kMinchoFamilies));
  gothic_name = " " + gothic;
  mincho_name = " " + (mincho.empty() ? gothic : mincho);
  return {};
}

void RegisterJapaneseFonts() {
  FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kCrispSmallMincho), FcFalse);
  Fl::set_font(kGothic, gothic_name.c_str());
  Fl::set_font(kMincho, mincho_name.c_str());
}

double ScreenDpi(Display* display) {
  if (const char* value = XGetDefault(display, "Xft", "dpi")) {
    double dpi = std::atof(value);
    if (dpi > 0) return dpi;
  }
  return 96;
}

DialogFont FontForTemplate(const DialogLayout& dialog, double dpi) {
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
  // IPAGothic (as the other Japanese faces) gives every character a half or
  // a full cell.
  font.face = kGothic;
  font.size = PointsToPixels(12, dpi);
  return font;
}

}  // namespace lvrd::gui
