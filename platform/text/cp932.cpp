/*
 * Converts between UTF-8, UTF-16 and CP932, handing iconv one character at a time so a refused
 * character becomes one '?' (toward CP932) or U+FFFD (toward UTF-8) while the rest converts. ASCII
 * bytes are copied without iconv.
 */
#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace lvrd::text {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is malformed.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  size_t need;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) need = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4) need = 4;
  else return 0;
  if (i + need > s.size()) return 0;
  for (size_t k = 1; k < need; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Lead bytes C0, C1 and F5 to FF were refused above; these bound the second byte so only
  // shortest forms up to U+10FFFF pass, e.g. E0 80 80 is refused.
  unsigned char b1 = byte(i + 1);
  if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
  if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
  if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
  if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
  return need;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts one whole unit of input; false when iconv refuses it.
  bool ConvertUnit(std::string_view in, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // Resets the shift state so an earlier unit cannot affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // One character needs at most 4 output bytes; input iconv leaves unread also counts as
    // refused.
    char buffer[16];
    char* in_ptr = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || in_left != 0)
      return false;
    out.append(buffer, out_ptr - buffer);
    return true;
  }

 private:
  iconv_t cd_;
};

// Example: U+00E9 gives C3 A9.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

// 81 to 9F and E0 to FC start a two-byte character; A1 to DF are single-byte half-width katakana.
bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}


bool IsValidUtf8(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Converting one character at a time keeps the '?' rule exact and independent
// of the locale's transliteration tables; installer texts are short.
namespace {

// Opening a converter loads and looks up tables: keep one per direction.
Converter& ToCp932() {
  // One descriptor per thread, since an iconv descriptor carries state between calls.
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& ToUtf8() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  Converter& to_cp932 = ToCp932();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8SequenceLength(utf8, i);
    // A malformed byte becomes one '?' and the scan resumes at the next byte, so a cut-off E3 81
    // at the end yields two '?'.
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (n == 1) {
      out += utf8[i];
    } else if (!to_cp932.ConvertUnit(utf8.substr(i, n), out)) {
      out += '?';
    }
    i += n;
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  Converter& to_utf8 = ToUtf8();
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  for (size_t i = 0; i < cp932.size();) {
    auto b = static_cast<unsigned char>(cp932[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A lead byte at the very end is converted alone, which iconv refuses, giving U+FFFD; the
    // trail byte is left for iconv to judge.
    size_t n = (IsLeadByte(b) && i + 1 < cp932.size()) ? 2 : 1;
    if (!to_utf8.ConvertUnit(cp932.substr(i, n), out)) out += kReplacement;
    i += n;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate becomes
    // U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(c, out);
  }
  return out;
}

std::string Utf16ToCp932(std::u16string_view utf16) { return Utf8ToCp932(Utf16ToUtf8(utf16)); }

}  // namespace lvrd::text
