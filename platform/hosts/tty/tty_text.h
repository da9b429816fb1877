// What the terminal host adds to platform/text: the locale it draws in and
// menu labels with '&' access keys. Decoding, cell widths and line breaking
// are platform/text's, shared with the window host.
#pragma once

#include <string>
#include <string_view>

namespace lvrd::tty {

// Sets LC_CTYPE (only it: number formatting stays as it was) to the user's
// locale whatever its character set (UTF-8, EUC-JP, Shift_JIS): curses then
// draws and reads characters in it. Only when that locale does not load, or
// is the plain C locale that says nothing about the terminal, C.UTF-8. False
// when neither can be set. `codeset` is the character set chosen.
bool UseTerminalCtype(std::string* codeset);
bool CodesetIsUtf8(const std::string& codeset);

// A menu item's text with its '&' marks removed ("&&" is one '&'), and the
// index of the access key in it, or -1.
struct MenuLabel {
  std::u32string text;
  int access_index = -1;
};
MenuLabel ParseMenuLabel(std::u32string_view text);

}  // namespace lvrd::tty
