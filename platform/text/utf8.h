// UTF-8 to characters and back, for every layer that handles text.
//
// Decoding never fails: each byte that does not start a well-formed sequence
// (overlong, surrogate, above U+10FFFF, cut short) becomes one U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lvrd::text {

// Length of the well-formed sequence starting at utf8[at], or 0 when the bytes
// there do not start one.
size_t Utf8SequenceLength(std::string_view utf8, size_t at);

// True when `utf8` is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view utf8);

std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(char32_t c, std::string& out);

}  // namespace lvrd::text
