// Code page 932 inside, UTF-8 outside.
//
// The program's narrow strings are CP932 bytes; the layer converts only at its
// edges: to UTF-8 for display, file names and a child's command line, and from
// UTF-8 for what the user types. Conversions never fail: a character with no
// CP932 form becomes one '?', and bytes that do not decode become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace lvrd::text {

// UTF-8 -> CP932. Each character CP932 cannot hold, and each byte of invalid
// UTF-8, becomes a single '?'.
std::string Utf8ToCp932(std::string_view utf8);

// CP932 -> UTF-8. A byte sequence that does not decode becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-16 (as stored in dialog templates) -> UTF-8 and -> CP932.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Utf16ToCp932(std::u16string_view utf16);

// True for a byte that starts a double-byte CP932 character.
bool IsLeadByte(unsigned char byte);

// True when `utf8` is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view utf8);

}  // namespace lvrd::text
