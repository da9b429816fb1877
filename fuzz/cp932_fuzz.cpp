// CP932 <-> UTF-8: never a read past the end, and text either way survives
// a round trip where every character has a form on the other side.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/cp932.h"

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

  return 0;
}
