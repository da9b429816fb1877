/*
 * Strips '&' marks from menu labels, recording where the access key falls.
 */
#include "platform/hosts/tty/tty_text.h"

namespace lvrd::tty {

MenuLabel ParseMenuLabel(std::u32string_view text) {
  MenuLabel label;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      // Only the first single '&' counts; a trailing '&' stays as text.
      if (text[i] != U'&' && label.access_index < 0) label.access_index = static_cast<int>(label.text.size());
    }
    label.text.push_back(text[i]);
  }
  return label;
}

}  // namespace lvrd::tty
