#include <gtest/gtest.h>

#include "platform/text/cp932.h"

namespace lvrd::text {
namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

struct Row {
  const char* utf8;
  const char* cp932_hex;
};

TEST(Cp932, ConvertsFromUtf8ByTable) {
  const Row rows[] = {
      {"", ""},
      {"C:\\Lumivard", "43 3A 5C 4C 75 6D 69 76 61 72 64"},
      {"表", "95 5C"},                    // trail byte is a backslash
      {"ソ", "83 5C"},
      {"C:\\表示", "43 3A 5C 95 5C 8E A6"},
      {"ｷｬﾝｾﾙ", "B7 AC DD BE D9"},        // half-width katakana, one byte each
      {"AéX😀表B", "41 3F 58 3F 95 5C 42"},  // no CP932 form: one '?' each
      {"¥", "5C"},                        // the yen sign is the path separator
      {"～", "81 60"},                      // U+FF5E, which SHIFT_JIS refuses
      {"①", "87 40"},
  };
  for (const Row& row : rows) EXPECT_EQ(Hex(Utf8ToCp932(row.utf8)), row.cp932_hex) << row.utf8;
}

TEST(Cp932, InvalidUtf8BecomesOneQuestionMarkPerByte) {
  const Row rows[] = {
      {"a\xFF" "b", "61 3F 62"},
      {"\xC3", "3F"},                  // cut sequence at the end
      {"\xE8\xA1", "3F 3F"},           // cut three-byte sequence
      {"\xC0\xAF", "3F 3F"},           // overlong slash
      {"\xED\xA0\x80", "3F 3F 3F"},    // surrogate
  };
  for (const Row& row : rows) EXPECT_EQ(Hex(Utf8ToCp932(row.utf8)), row.cp932_hex);
}

TEST(Cp932, RoundTripsToUtf8) {
  for (const char* text : {"C:\\表示\\ソフト", "ｷｬﾝｾﾙ", "Ｌｕｍｉｖａｒｄ１.０", "インストール中止", "①～"})
    EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
}

TEST(Cp932, UndecodableBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");      // lead byte at the end
  EXPECT_EQ(Cp932ToUtf8("\xA0" "b"), "\xEF\xBF\xBD" "b");  // unassigned single byte
}

TEST(Cp932, LeadBytes) {
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0x9F));
  EXPECT_TRUE(IsLeadByte(0xE0));
  EXPECT_TRUE(IsLeadByte(0xFC));
  EXPECT_FALSE(IsLeadByte(0x80));
  EXPECT_FALSE(IsLeadByte(0xA1));  // half-width katakana stand alone
  EXPECT_FALSE(IsLeadByte(0xDF));
  EXPECT_FALSE(IsLeadByte('\\'));
}

TEST(Cp932, Utf16Conversions) {
  EXPECT_EQ(Utf16ToUtf8(u"注意！"), "注意！");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "😀");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToCp932(u"了解"), Utf8ToCp932("了解"));
}

}  // namespace
}  // namespace lvrd::text
