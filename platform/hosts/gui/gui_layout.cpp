// Dialog units and line breaking for the gui host; see gui_layout.h for what
// is and is not implemented.
#include "platform/hosts/gui/gui_layout.h"

#include <cmath>

#include "platform/text/line_break.h"
#include "platform/text/utf8.h"

namespace lvrd::gui {

const char kBaseLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int BaseXFromLetterWidth(double width_of_52_letters) {
  return static_cast<int>(std::lround(width_of_52_letters / 52.0));
}

int PointsToPixels(int points, double dpi) {
  if (!(dpi > 0)) dpi = 96;
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

Face FaceForFontName(std::u16string_view name) {
  if (name.find(u"明朝") != std::u16string_view::npos) return Face::Mincho;
  if (name.find(u"Mincho") != std::u16string_view::npos) return Face::Mincho;
  return Face::Gothic;
}

std::vector<std::string> BreakLines(std::string_view text, int width, const MeasureText& measure) {
  std::vector<std::string> lines;
  auto measure_line = [&](std::u32string_view line) { return measure(text::EncodeUtf8(line)); };
  for (const std::u32string& line : text::BreakLines(text::DecodeUtf8(text), width, measure_line))
    lines.push_back(text::EncodeUtf8(line));
  return lines;
}

}  // namespace lvrd::gui
