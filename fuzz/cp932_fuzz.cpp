// CP932 <-> UTF-8: never a read past the end, and text either way survives
// a round trip where every character has a form on the other side. Line
// breaking loses no character and keeps every line within its width.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/cell_width.h"
#include "platform/text/cp932.h"
#include "platform/text/line_break.h"

using namespace lvrd::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);

  std::string cp932 = Utf8ToCp932(input);
  if (IsValidUtf8(input) && cp932.find('?') == std::string::npos) {
    // Every character had a CP932 form, so nothing may be lost.
    // (U+00A5 and a few others map onto shared bytes; compare bytes again.)
    if (Utf8ToCp932(Cp932ToUtf8(cp932)) != cp932) std::abort();
  }

  std::string utf8 = Cp932ToUtf8(input);
  if (!IsValidUtf8(utf8)) std::abort();
  // CP932 has several byte forms for some characters, so compare characters.
  if (utf8.find("\xEF\xBF\xBD") == std::string::npos && Cp932ToUtf8(Utf8ToCp932(utf8)) != utf8)
    std::abort();

  static const bool locale_set = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  (void)locale_set;
  std::u32string text = DecodeUtf8(input);
  int cells = size > 0 ? 2 + data[0] % 40 : 2;
  std::u32string kept, broken;
  for (char32_t c : text)
    if (c != U' ' && c != U'\r' && c != U'\n') kept += c;
  for (const std::u32string& line : BreakLinesInCells(text, cells)) {
    if (TextWidth(line) > cells && line.size() > 1) std::abort();
    for (char32_t c : line)
      if (c != U' ') broken += c;
  }
  if (broken != kept) std::abort();
  return 0;
}
