// The locale a terminal host draws in: the user's, whatever its character set.
#pragma once

#include <string>

namespace lvrd::text {

// Sets LC_CTYPE (only it: number formatting stays as it was) to the user's
// locale whatever its character set (UTF-8, EUC-JP, Shift_JIS, the C
// locale's ASCII): text is then drawn and read in it, and cell widths follow
// it. Only when that locale does not load, C.UTF-8. False when neither can
// be set. `codeset` is the character set chosen.
bool UseTerminalCtype(std::string* codeset);
bool CodesetIsUtf8(const std::string& codeset);

// One line of ASCII for a terminal whose character set (the current
// LC_CTYPE's, `codeset`) has no Japanese, saying what to do; empty when
// it has.
std::string NoJapaneseNotice(const std::string& codeset);

}  // namespace lvrd::text
