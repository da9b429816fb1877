// The text module: UTF-8, cell widths and line breaking.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/cell_width.h"
#include "platform/text/cp932.h"
#include "platform/text/line_break.h"
#include "platform/text/utf8.h"
#include "tests/text/line_break_table.h"

namespace lvrd::text {
namespace {

TEST(Utf8, DecodesEveryBadByteToOneReplacementCharacter) {
  struct Row {
    const char* utf8;
    std::u32string text;
  } rows[] = {
      {"C:\\表示", U"C:\\表示"},
      {"😀", U"😀"},
      {"a\xFF" "b", U"a\uFFFDb"},
      {"\xC3", U"\uFFFD"},                // cut at the end
      {"\xE8\xA1" "x", U"\uFFFD\uFFFDx"},  // cut three-byte sequence
      {"\xC0\xAF", U"\uFFFD\uFFFD"},      // overlong slash
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DecodeUtf8(row.utf8), row.text) << row.utf8;
    EXPECT_EQ(IsValidUtf8(row.utf8), row.text.find(U'\uFFFD') == std::u32string::npos) << row.utf8;
  }
  for (const char* text : {"", "C:\\Lumivard", "ｷｬﾝｾﾙ", "Ｌｕｍｉｖａｒｄ", "😀表"})
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
  EXPECT_EQ(EncodeUtf8(U"\xD800"), "\xEF\xBF\xBD");  // never encodes a surrogate
}

class CellWidth : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8")); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(CellWidth, AsTheTerminalDrawsThem) {
  struct Row {
    const char* utf8;
    int width;
  } rows[] = {
      {"C:\\Lumivard", 11},
      {"表示", 4},
      {"ｷｬﾝｾﾙ", 5},           // half-width katakana take one cell each
      {"Ｌｕｍｉｖａｒｄ", 16},  // full-width letters two
      {"😀", 2},
      {"e\u0301", 1},          // a combining mark takes no cell
      {"\xff", 1},             // a bad byte is one replacement character
      {"\x01", 1},             // a control is drawn as '?'
  };
  for (const Row& row : rows) EXPECT_EQ(TextWidth(DecodeUtf8(row.utf8)), row.width) << row.utf8;
  EXPECT_FALSE(CanShow(U'\x01'));
  EXPECT_TRUE(CanShow(U'表'));
}

TEST_F(CellWidth, LinesBreakByTheTable) {
  for (const LineBreakRow& row : LineBreakTable()) {
    std::vector<std::string> lines;
    for (const std::u32string& line : BreakLinesInCells(DecodeUtf8(row.text), row.cells)) {
      EXPECT_LE(TextWidth(line), row.cells) << row.text;
      lines.push_back(EncodeUtf8(line));
    }
    EXPECT_EQ(lines, row.lines) << row.text << " in " << row.cells;
  }
}

TEST_F(CellWidth, NoLineOfAProgramTextStartsWithAClosingMark) {
  // Every width from three characters up (their longest unbreakable piece),
  // for the texts with most marks.
  for (const char* utf8 : {"（新しいディレクトリ名を指定して下さい。）",
                           "Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？",
                           "リリースノートを参照してインストールディレクトリを決めて下さい。"}) {
    std::u32string text = DecodeUtf8(utf8);
    for (int cells = 6; cells <= TextWidth(text); ++cells) {
      std::vector<std::u32string> lines = BreakLinesInCells(text, cells);
      std::u32string joined;
      for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        if (i > 0) {
          EXPECT_FALSE(MayNotStartLine(lines[i].front())) << utf8 << " in " << cells;
        }
        if (i + 1 < lines.size()) {
          EXPECT_FALSE(MayNotEndLine(lines[i].back())) << utf8 << " in " << cells;
        }
      }
      EXPECT_EQ(joined, text) << "nothing lost or added, in " << cells;
    }
  }
}

// Run twice: as is, and with iconv_open failing (text_converters_missing).
TEST(Converters, SayWhyWhenTheyCannotOpen) {
  std::string why;
  if (!std::getenv("LVRD_TEST_NO_CONVERTERS")) {
    EXPECT_TRUE(ConvertersAvailable(why)) << why;
    return;
  }
  EXPECT_FALSE(ConvertersAvailable(why));
  EXPECT_NE(why.find("CP932"), std::string::npos) << why;
  EXPECT_NE(why.find("Invalid argument"), std::string::npos) << why;
}

}  // namespace
}  // namespace lvrd::text
