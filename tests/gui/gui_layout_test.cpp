// The gui host's layout rules, without a display.
#include <gtest/gtest.h>

#include "platform/hosts/gui/gui_layout.h"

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

}  // namespace
