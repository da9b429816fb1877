// What the terminal host adds to platform/text: menu labels with '&' access
// keys. Decoding, cell widths, line breaking and the terminal's locale are
// platform/text's, shared with the other hosts.
#pragma once

#include <string>
#include <string_view>

namespace lvrd::tty {

// A menu item's text with its '&' marks removed ("&&" is one '&'), and the
// index of the access key in it, or -1.
struct MenuLabel {
  std::u32string text;
  int access_index = -1;
};
MenuLabel ParseMenuLabel(std::u32string_view text);

}  // namespace lvrd::tty
