// The gui host's layout rules, without a display.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/hosts/gui/gui_console.h"
#include "platform/hosts/gui/gui_layout.h"
#include "platform/text/line_break.h"
#include "platform/text/utf8.h"
#include "tests/text/line_break_table.h"

namespace {

using lvrd::gui::BreakLines;
using lvrd::gui::DialogUnits;
using lvrd::gui::Face;

TEST(GuiLayout, MulDivRoundsToNearest) {
  struct Row {
    int a, b, c, expected;
  } rows[] = {
      {186, 8, 4, 372}, {95, 17, 8, 202}, {95, 13, 8, 154}, {5, 3, 2, 8},
      {-5, 3, 2, -8},   {7, 1, 2, 4},     {1, 1, 3, 0},     {0, 9, 4, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(::MulDiv(row.a, row.b, row.c), row.expected) << row.a << "*" << row.b << "/" << row.c;
}

TEST(GuiLayout, DialogUnitsFromBaseUnits) {
  // 16-pixel IPA faces: 52 letters 416 wide, 17 high.
  DialogUnits units{lvrd::gui::BaseXFromLetterWidth(416), 17};
  EXPECT_EQ(units.base_x, 8);
  EXPECT_EQ(units.X(186), 372);
  EXPECT_EQ(units.Y(95), 202);
  EXPECT_EQ(units.Y(14), 30);
  EXPECT_EQ(lvrd::gui::BaseXFromLetterWidth(311), 6);  // 5.98
  EXPECT_EQ(lvrd::gui::BaseXFromLetterWidth(285), 5);  // 5.48
}

TEST(GuiLayout, PointsToPixels) {
  struct Row {
    int points;
    double dpi;
    int pixels;
  } rows[] = {{12, 96, 16}, {12, 72, 12}, {12, 120, 20}, {12, 144, 24}, {9, 96, 12}, {12, 0, 16}};
  for (const Row& row : rows) EXPECT_EQ(lvrd::gui::PointsToPixels(row.points, row.dpi), row.pixels) << row.dpi;
}

TEST(GuiLayout, FaceForFontName) {
  EXPECT_EQ(lvrd::gui::FaceForFontName(u"ＭＳ 明朝"), Face::Mincho);
  EXPECT_EQ(lvrd::gui::FaceForFontName(u"IPAMincho"), Face::Mincho);
  EXPECT_EQ(lvrd::gui::FaceForFontName(u"System"), Face::Gothic);
  EXPECT_EQ(lvrd::gui::FaceForFontName(u"ＭＳ ゴシック"), Face::Gothic);
}

// ASCII 8 pixels, anything else 16, as the 16-pixel IPA faces draw them.
double FixedWidth(std::string_view text) {
  double width = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    width += c < 0x80 ? 8 : 16;
    i += length;
  }
  return width;
}

TEST(GuiLayout, BreakLines) {
  using Lines = std::vector<std::string>;
  struct Row {
    const char* text;
    int width;
    Lines expected;
  } rows[] = {
      {"", 100, {""}},
      {"short", 100, {"short"}},
      // Japanese breaks between any two characters.
      {"インストールを中止します", 80, {"インストー", "ルを中止し", "ます"}},
      // A closing mark never starts a line: it moves with the character before.
      {"あいうえ。かき", 64, {"あいう", "え。かき"}},
      {"あいう、", 48, {"あい", "う、"}},
      // Words break at spaces, which are dropped at the break.
      {"copy the files now", 80, {"copy the", "files now"}},
      {"バッチファイル copy_lvrd を起動します。", 160,
       {"バッチファイル", "copy_lvrd を起動しま", "す。"}},
      // Explicit breaks and leading spaces are kept; CR LF counts as one break.
      {"  ab\n   cd", 100, {"  ab", "   cd"}},
      {"ab\r\ncd\n", 100, {"ab", "cd", ""}},
      // A word wider than the line is cut between characters.
      {"abcdefghij", 32, {"abcd", "efgh", "ij"}},
      {"x abcdefghij", 32, {"x", "abcd", "efgh", "ij"}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(BreakLines(row.text, row.width, FixedWidth), row.expected) << row.text;
}

TEST(GuiLayout, BreaksWhereTheTerminalBreaks) {
  // Cell widths come from LC_CTYPE, as on a terminal in a UTF-8 locale.
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  for (const lvrd::text::LineBreakRow& row : lvrd::text::LineBreakTable()) {
    std::vector<std::string> terminal;
    for (const std::u32string& line :
         lvrd::text::BreakLinesInCells(lvrd::text::DecodeUtf8(row.text), row.cells))
      terminal.push_back(lvrd::text::EncodeUtf8(line));
    EXPECT_EQ(BreakLines(row.text, row.cells * 8, FixedWidth), row.lines) << row.text << " in " << row.cells;
    EXPECT_EQ(terminal, row.lines) << row.text << " in " << row.cells;
  }
}

TEST(GuiLayout, TemplatePromptFitsItsStatic) {
  // The directory prompt's three lines in its 168-unit static (336 pixels).
  std::string prompt =
      "     Ｌｕｍｉｖａｒｄをインストールする\n      ディレクトリを指定してください。\n"
      "（新しいディレクトリ名を指定して下さい。）";
  std::vector<std::string> lines = BreakLines(prompt, 336, FixedWidth);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("     Ｌ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("      デ", 0), 0u);
}

// A console breaks at the column, not between words: a long line of kana
// after a short word fills the first line too. Wide characters take two
// columns and never straddle the edge; tabs go to the next stop of 8; the
// column carries over from one piece of output to the next.
TEST(GuiConsoleLayout, BreaksAtTheColumn) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Row {
    const char* name;
    std::vector<std::string> pieces;
    int columns;
    std::string expected;
  } rows[] = {
      {"word then kana", {"line 57: あいうえおかきくけこ"}, 12, "line 57: あ\nいうえおかき\nくけこ"},
      {"wide at the edge", {"abcあい"}, 4, "abc\nあい"},
      {"exact fit", {"abcd", "\nef"}, 4, "abcd\nef"},
      {"carried over", {"ab", "cde", "fg\n", "h"}, 3, "abc\ndef\ng\nh"},
      {"tab stops", {"a\tb", "\t\tc"}, 20, "a\tb\t\nc"},
      {"line breaks reset", {"abc\nabc\n"}, 3, "abc\nabc\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int column = 0;
    std::string shown;
    for (const std::string& piece : row.pieces) shown += lvrd::gui::BreakAtColumns(piece, row.columns, column);
    EXPECT_EQ(shown, row.expected);
  }
}

// 80 columns by 25 lines where they fit; a small screen gets fewer, and the
// window with the scroll bar and a frame round it stays on it.
TEST(GuiConsoleLayout, FitsTheScreen) {
  struct Row {
    int screen_width, screen_height, columns, lines;
  } rows[] = {{1024, 768, 80, 25}, {640, 480, 75, 24}, {320, 200, 35, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.screen_width) + "x" + std::to_string(row.screen_height));
    lvrd::gui::ConsoleSize size = lvrd::gui::FitConsole(8, 17, 16, row.screen_width, row.screen_height);
    EXPECT_EQ(size.columns, row.columns);
    EXPECT_EQ(size.lines, row.lines);
    EXPECT_LE(size.width + 16, row.screen_width);
    EXPECT_LE(size.height + 48, row.screen_height);
    EXPECT_GE(size.width, size.columns * 8 + 16);
    EXPECT_GE(size.height, size.lines * 17);
  }
}

}  // namespace
