/*
 * Wraps wcwidth, so every answer depends on the LC_CTYPE the process has set; a negative width
 * marks a character the locale cannot show.
 */
#include "platform/text/cell_width.h"

#include <cwchar>

namespace lvrd::text {

bool CanShow(char32_t c) { return ::wcwidth(static_cast<wchar_t>(c)) >= 0; }

int CharWidth(char32_t c) {
  int width = ::wcwidth(static_cast<wchar_t>(c));
  return width < 0 ? 1 : width;
}

int TextWidth(std::u32string_view text) {
  int width = 0;
  for (char32_t c : text) width += CharWidth(c);
  return width;
}

char32_t ShownAs(char32_t c) {
  if (CanShow(c)) return c;
  if (c == U'\\' && CanShow(U'¥')) return U'¥';
  if (c == U'~' && CanShow(U'‾')) return U'‾';
  return U'?';
}

}  // namespace lvrd::text
