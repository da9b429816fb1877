#include "platform/hosts/tty/tty_text.h"

#include <langinfo.h>

#include <clocale>

namespace lvrd::tty {
namespace {

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset ? codeset : "";
}

}  // namespace

bool CodesetIsUtf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

bool UseTerminalCtype(std::string* codeset) {
  if (std::setlocale(LC_CTYPE, "")) {
    *codeset = Codeset();
    // The C locale's ASCII is no statement about the terminal: without a
    // locale of their own most users' terminals speak UTF-8.
    if (*codeset != "ANSI_X3.4-1968") return true;
  }
  // LC_ALL may name a locale this machine has not generated (ja_JP.UTF-8 on
  // a bare system): the terminal still speaks UTF-8, and C.UTF-8 is there.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) && CodesetIsUtf8(Codeset())) {
      *codeset = Codeset();
      return true;
    }
  }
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
