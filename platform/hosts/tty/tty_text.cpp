#include "platform/hosts/tty/tty_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>

namespace lvrd::tty {
namespace {

bool CtypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool IsAsciiWordChar(char32_t c) { return c > U' ' && c < 0x7F; }

}  // namespace

bool UseUtf8Ctype() {
  if (std::setlocale(LC_CTYPE, "") && CtypeIsUtf8()) return true;
  // LC_ALL may name a locale this machine has not generated (ja_JP.UTF-8 on
  // a bare system): the terminal still speaks UTF-8, and C.UTF-8 is there.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && CtypeIsUtf8()) return true;
  return false;
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool good = length > 0 && i + length <= utf8.size();
    for (int k = 1; good && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) good = false;
      c = (c << 6) | (next & 0x3F);
    }
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (good && (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) good = false;
    if (!good) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

int CharWidth(char32_t c) {
  int width = ::wcwidth(static_cast<wchar_t>(c));
  return width < 0 ? 1 : width;
}

int TextWidth(std::u32string_view text) {
  int width = 0;
  for (char32_t c : text) width += CharWidth(c);
  return width;
}

std::vector<std::u32string> WrapText(std::u32string_view text, int width) {
  if (width < 1) width = 1;
  std::vector<std::u32string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of(U"\r\n", start);
    std::u32string_view paragraph = text.substr(start, end == std::u32string_view::npos ? end : end - start);

    std::u32string line;
    int line_width = 0;
    bool continuation = false;  // spaces at the wrap point are dropped
    auto emit = [&] {
      while (!line.empty() && line.back() == U' ') line.pop_back();
      lines.push_back(line);
      line.clear();
      line_width = 0;
      continuation = true;
    };
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t token_end = i + 1;
      if (IsAsciiWordChar(paragraph[i]))
        while (token_end < paragraph.size() && IsAsciiWordChar(paragraph[token_end])) ++token_end;
      std::u32string_view token = paragraph.substr(i, token_end - i);
      int token_width = TextWidth(token);
      i = token_end;

      if (token == U" ") {
        if (continuation && line.empty()) continue;
        if (line_width + 1 > width) {
          emit();
          continue;
        }
      } else if (line_width + token_width > width && line_width > 0 && token.size() > 1 &&
                 token_width <= width) {
        emit();  // the word moves whole to the next line
      }
      for (char32_t c : token) {
        int char_width = CharWidth(c);
        if (line_width + char_width > width && line_width > 0) emit();
        line.push_back(c);
        line_width += char_width;
      }
    }
    lines.push_back(line);

    if (end == std::u32string_view::npos) break;
    start = end + ((text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n') ? 2 : 1);
  }
  return lines;
}

MenuLabel ParseMenuLabel(std::u32string_view text) {
  MenuLabel label;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != U'&' && label.access_index < 0) label.access_index = static_cast<int>(label.text.size());
    }
    label.text.push_back(text[i]);
  }
  return label;
}

}  // namespace lvrd::tty
