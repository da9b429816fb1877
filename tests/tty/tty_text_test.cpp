// The tty host's text, layout and edit box rules, without a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/tty/tty_layout.h"
#include "platform/hosts/tty/tty_line_edit.h"
#include "platform/hosts/tty/tty_text.h"

namespace lvrd::tty {
namespace {

class TtyText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(UseUtf8Ctype()); }
};

TEST_F(TtyText, CellWidths) {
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
  };
  for (const Row& row : rows) EXPECT_EQ(TextWidth(DecodeUtf8(row.utf8)), row.width) << row.utf8;
}

TEST_F(TtyText, WrapsByCellsKeepingBreaksAndLeadingSpaces) {
  struct Row {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } rows[] = {
      // Kanji break anywhere, never half a character.
      {"バッチファイル copy_lvrd を起動します。", 34,
       {"バッチファイル copy_lvrd を起動し", "ます。"}},
      {"あいう", 5, {"あい", "う"}},
      // An ASCII word moves whole when it fits on the next line.
      {"abc defgh", 6, {"abc", "defgh"}},
      {"     ＡＢ\n  C", 20, {"     ＡＢ", "  C"}},
      {"a\r\nb\rc", 10, {"a", "b", "c"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> lines;
    for (const std::u32string& line : WrapText(DecodeUtf8(row.text), row.width)) {
      EXPECT_LE(TextWidth(line), row.width) << row.text;
      lines.push_back(EncodeUtf8(line));
    }
    EXPECT_EQ(lines, row.lines) << row.text;
  }
}

TEST_F(TtyText, EditBoxEditsByCharacterAndScrollsToTheCaret) {
  LineEdit edit;
  edit.SetText(DecodeUtf8("C:\\表示"));
  EXPECT_EQ(edit.Caret(), 5);
  EXPECT_TRUE(edit.Backspace());  // a whole kanji, never a byte of it
  EXPECT_EQ(EncodeUtf8(edit.Text()), "C:\\表");
  edit.Home();
  EXPECT_FALSE(edit.Backspace());
  EXPECT_TRUE(edit.Delete());
  edit.End();
  EXPECT_FALSE(edit.Delete());
  edit.Insert(DecodeUtf8("ルミ"));
  EXPECT_EQ(EncodeUtf8(edit.Text()), ":\\表ルミ");

  // Eight cells of text and the caret's own cell do not fit in six: the
  // field scrolls to keep the caret, and never shows half a kanji.
  EXPECT_EQ(EncodeUtf8(edit.Shown(6)), "ルミ");
  EXPECT_EQ(edit.CaretColumn(6), 4);
  edit.Home();
  EXPECT_EQ(edit.CaretColumn(6), 0);
  EXPECT_EQ(EncodeUtf8(edit.Shown(6)), ":\\表ル");

  // Shortened from outside (a character CP932 lacks became one '?').
  edit.End();
  edit.ReplaceTextKeepingCaret(DecodeUtf8("?"));
  EXPECT_EQ(edit.Caret(), 1);
}

TEST(TtyLayout, DialogUnitsRoundToNearestCellEdges) {
  struct Row {
    int x, y, cx, cy;
    CellRect cells;
  } rows[] = {
      {31, 70, 50, 14, {8, 9, 12, 2}},  // the prompt's 了解: 1.75 rows high
      {98, 70, 50, 14, {25, 9, 12, 2}},
      {16, 40, 154, 13, {4, 5, 39, 2}},  // its edit box: 16..170 is 4..43
      {0, 0, 1, 1, {0, 0, 1, 1}},  // never less than a cell
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DialogUnitsToCells(row.x, row.y, row.cx, row.cy), row.cells)
        << row.x << "," << row.y << " " << row.cx << "x" << row.cy;
  }
  // Neighbours that touch in units share no cell.
  CellRect left = DialogUnitsToCells(10, 0, 22, 8), right = DialogUnitsToCells(32, 0, 10, 8);
  EXPECT_EQ(left.Right(), right.x);
}

TEST(TtyLayout, FramesStayOnTheScreen) {
  CellSize frame{48, 14};
  EXPECT_EQ(PlaceFrame(frame, {100, 30}, true, 0, 0, 0, 0), (CellRect{26, 8, 48, 14}));
  EXPECT_EQ(PlaceFrame(frame, {100, 30}, false, 27, 9, 5, 3), (CellRect{32, 12, 48, 14}));
  // Pushed back inside when it would stick out, kept at 0,0 when too big.
  EXPECT_EQ(PlaceFrame(frame, {100, 30}, false, 90, 25, 0, 0), (CellRect{52, 16, 48, 14}));
  EXPECT_EQ(PlaceFrame(frame, {20, 10}, true, 0, 0, 0, 0), (CellRect{0, 0, 48, 14}));
}

}  // namespace
}  // namespace lvrd::tty
