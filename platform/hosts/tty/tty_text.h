// What the terminal host adds to platform/text: the locale it draws in and
// menu labels with '&' access keys. Decoding, cell widths and line breaking
// are platform/text's, shared with the window host.
#pragma once

#include <string>
#include <string_view>

namespace lvrd::tty {

// Makes LC_CTYPE a UTF-8 locale: the user's when it is one, else C.UTF-8,
// which glibc always has. Only LC_CTYPE changes, so the program's number
// formatting stays as it was. False when no UTF-8 locale could be set.
bool UseUtf8Ctype();

// A menu item's text with its '&' marks removed ("&&" is one '&'), and the
// index of the access key in it, or -1.
struct MenuLabel {
  std::u32string text;
  int access_index = -1;
};
MenuLabel ParseMenuLabel(std::u32string_view text);

}  // namespace lvrd::tty
