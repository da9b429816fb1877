#include "platform/hosts/tty/tty_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>

namespace lvrd::tty {
namespace {

bool CtypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

bool UseUtf8Ctype() {
  if (std::setlocale(LC_CTYPE, "") && CtypeIsUtf8()) return true;
  // LC_ALL may name a locale this machine has not generated (ja_JP.UTF-8 on
  // a bare system): the terminal still speaks UTF-8, and C.UTF-8 is there.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && CtypeIsUtf8()) return true;
  return false;
}

MenuLabel ParseMenuLabel(std::u32string_view text) {
  MenuLabel label;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != U'&' && label.access_index < 0) label.access_index = static_cast<int>(label.text.size());
    }
    label.text.push_back(text[i]);
  }
  return label;
}

}  // namespace lvrd::tty
