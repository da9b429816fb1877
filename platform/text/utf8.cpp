/*
 * Utf8SequenceLength is the one validity check: IsValidUtf8 and DecodeUtf8 walk the bytes with it,
 * and the decoder turns each byte it rejects into one U+FFFD and tries again at the next byte.
 * AppendUtf8 and EncodeUtf8 go the other way, replacing surrogates and values above U+10FFFF with
 * U+FFFD, so every string they build is well-formed.
 */
#include "platform/text/utf8.h"

namespace lvrd::text {

size_t Utf8SequenceLength(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  size_t need;
  if (b0 < 0x80) return 1;
  // 0xC0 and 0xC1 can only start overlong two-byte forms, and 0xF5 and above would exceed
  // U+10FFFF, so they fall through to 0 with the bare continuation bytes 0x80-0xBF.
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) need = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4) need = 4;
  else return 0;
  if (i + need > s.size()) return 0;
  for (size_t k = 1; k < need; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Reading the second byte is within bounds, since need is at least 2 here and was checked
  // against the size.
  unsigned char b1 = byte(i + 1);
  if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
  if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
  if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
  if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
  return need;
}

bool IsValidUtf8(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  // The byte count bounds the character count, so one reserve suffices.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) {
      out.push_back(U'\uFFFD');
      // A cut-short "E3 81" yields two U+FFFD, because each byte is retried alone.
      ++i;
      continue;
    }
    auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k])); };
    // The lead byte keeps only its payload bits. For E3 81 82: 0x03, then (0x03<<6)|0x01 = 0xC1,
    // then (0xC1<<6)|0x02 = 0x3042, which is あ.
    char32_t c = n == 1 ? byte(0) : n == 2 ? byte(0) & 0x1F : n == 3 ? byte(0) & 0x0F : byte(0) & 0x07;
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (byte(k) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(c, out);
  return out;
}

}  // namespace lvrd::text
