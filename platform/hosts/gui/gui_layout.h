// Layout rules of the gui host that need no display: dialog units to pixels,
// the font a template asks for, and line breaking for Japanese text.
//
// Implements: the 52-letter dialog-unit conversion, point size to pixels at a
// given resolution, line breaking at spaces and between Japanese characters
// (a closing mark never starts a line), explicit line breaks and leading
// spaces kept.
// Does not implement: hyphenation, right-to-left text, tab stops in text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_types.h"

namespace lvrd::gui {

// The base units of a dialog font: baseX is the width of the 52 letters A-Z
// a-z divided by 52 and rounded, baseY the font's height.
struct DialogUnits {
  int base_x = 8;
  int base_y = 16;
  int X(int units) const { return MulDiv(units, base_x, 4); }
  int Y(int units) const { return MulDiv(units, base_y, 8); }
};

// The letters whose width gives baseX.
extern const char kBaseLetters[];

// Rounded 52-letter average of a measured width.
int BaseXFromLetterWidth(double width_of_52_letters);

// Pixel size of a font of `points` on a screen of `dpi` (96 when unknown).
int PointsToPixels(int points, double dpi);

// Which installed face draws a template's font name: a Mincho name gets the
// Mincho face, anything else (System, Gothic) the Gothic face.
enum class Face { Gothic, Mincho };
Face FaceForFontName(std::u16string_view name);

// Width in pixels of a UTF-8 string in the current font.
using MeasureText = std::function<double(std::string_view utf8)>;

// Breaks UTF-8 `text` into lines no wider than `width`: at '\n' always; else
// after a space or before or after a character outside ASCII. Spaces at a
// break are dropped; those that begin a paragraph stay. A word wider than the
// line is cut between characters.
std::vector<std::string> BreakLines(std::string_view text, int width, const MeasureText& measure);

}  // namespace lvrd::gui
