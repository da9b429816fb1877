#include "platform/text/terminal_locale.h"

#include <langinfo.h>

#include <clocale>

#include "platform/text/cell_width.h"

namespace lvrd::text {
namespace {

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset ? codeset : "";
}

}  // namespace

bool CodesetIsUtf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

bool UseTerminalCtype(std::string* codeset) {
  // The C locale too is taken at its word: a terminal set to an 8-bit
  // character set reads UTF-8's bytes 0x80-0x9F as control codes.
  if (std::setlocale(LC_CTYPE, "")) {
    *codeset = Codeset();
    return true;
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

std::string NoJapaneseNotice(const std::string& codeset) {
  if (CanShow(U'日') && CanShow(U'あ')) return {};
  return "the terminal's character set (" + codeset +
         ") has no Japanese, so each character it lacks is shown as ?; "
         "run with a Japanese or UTF-8 locale, such as LANG=ja_JP.UTF-8 or C.UTF-8";
}

}  // namespace lvrd::text
