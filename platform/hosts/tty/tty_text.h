// Text for the terminal: UTF-8 to characters, cell widths and line wrapping.
//
// Implements: UTF-8 decoding that never fails (bad bytes become U+FFFD), cell
// widths by wcwidth (kana and kanji 2, half-width katakana 1), wrapping by
// display width that keeps line breaks and leading spaces, and menu labels
// with '&' access keys.
// Does not implement: bidirectional text, grapheme clusters (a combining mark
// takes no cell and is not drawn).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lvrd::tty {

// Makes LC_CTYPE a UTF-8 locale: the user's when it is one, else C.UTF-8,
// which glibc always has. Only LC_CTYPE changes, so the program's number
// formatting stays as it was. False when no UTF-8 locale could be set.
bool UseUtf8Ctype();

std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

// Cells a character takes: 0 for a combining mark, 1 for a character the
// locale cannot print (it is drawn as a replacement), else wcwidth.
int CharWidth(char32_t c);
int TextWidth(std::u32string_view text);

// Lines of at most `width` cells. "\r\n", "\n" and "\r" break lines; leading
// spaces stay; a run of ASCII letters moves whole to the next line when it
// fits there, anything else breaks between any two characters. Spaces that
// end a wrapped line are dropped, as an edit control does.
std::vector<std::u32string> WrapText(std::u32string_view text, int width);

// A menu item's text with its '&' marks removed ("&&" is one '&'), and the
// index of the access key in it, or -1.
struct MenuLabel {
  std::u32string text;
  int access_index = -1;
};
MenuLabel ParseMenuLabel(std::u32string_view text);

}  // namespace lvrd::tty
