#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace lvrd::text {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)), error_(errno) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  int OpenError() const { return error_; }

  // Converts one whole unit of input; false when iconv refuses it.
  bool ConvertUnit(std::string_view in, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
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
  int error_;
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Converting one character at a time keeps the '?' rule exact and independent
// of the locale's transliteration tables; installer texts are short.
namespace {

// Opening a converter loads and looks up tables: keep one per direction.
Converter& ToCp932() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& ToUtf8() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

}  // namespace

bool ConvertersAvailable(std::string& why) {
  for (Converter* converter : {&ToCp932(), &ToUtf8()}) {
    if (converter->IsOpen()) continue;
    why = std::string("the C library cannot convert between CP932 and UTF-8 (iconv_open: ") +
          std::strerror(converter->OpenError()) + "); its gconv modules may be missing";
    return false;
  }
  return true;
}

std::string Utf8ToCp932(std::string_view utf8) {
  Converter& to_cp932 = ToCp932();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8SequenceLength(utf8, i);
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
