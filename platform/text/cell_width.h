// How many terminal cells a character takes.
//
// Widths come from the C library's LC_CTYPE, the table curses also uses to
// place the cursor, so what is measured here is where curses draws: kana and
// kanji 2, half-width katakana 1, a combining mark 0. A character the locale
// cannot show (outside its character set, or a control) counts 1: it is
// drawn as '?'.
#pragma once

#include <string_view>

namespace lvrd::text {

bool CanShow(char32_t c);
// What the locale's character set shows for `c`: itself, else '?', never
// bytes of another set. Shift_JIS has its yen sign and overline where ASCII
// has the backslash and tilde: paths are shown with those.
char32_t ShownAs(char32_t c);
int CharWidth(char32_t c);
int TextWidth(std::u32string_view text);

}  // namespace lvrd::text
