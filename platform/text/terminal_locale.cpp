#include "platform/text/terminal_locale.h"

#include <langinfo.h>

#include <clocale>

namespace lvrd::text {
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

}  // namespace lvrd::text
