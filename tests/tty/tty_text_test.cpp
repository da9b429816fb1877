// The tty host's layout and edit box rules, without a terminal (its text
// rules are the text module's, tests/text).
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/hosts/tty/tty_layout.h"
#include "platform/hosts/tty/tty_line_edit.h"
#include "platform/hosts/tty/tty_text.h"
#include "platform/text/utf8.h"

namespace lvrd::tty {
namespace {

class TtyText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8")); }
};

TEST_F(TtyText, EditBoxEditsByCharacterAndScrollsToTheCaret) {
  LineEdit edit;
  edit.SetText(text::DecodeUtf8("C:\\表示"));
  EXPECT_EQ(edit.Caret(), 5);
  EXPECT_TRUE(edit.Backspace());  // a whole kanji, never a byte of it
  EXPECT_EQ(text::EncodeUtf8(edit.Text()), "C:\\表");
  edit.Home();
  EXPECT_FALSE(edit.Backspace());
  EXPECT_TRUE(edit.Delete());
  edit.End();
  EXPECT_FALSE(edit.Delete());
  edit.Insert(text::DecodeUtf8("ルミ"));
  EXPECT_EQ(text::EncodeUtf8(edit.Text()), ":\\表ルミ");

  // Eight cells of text and the caret's own cell do not fit in six: the
  // field scrolls to keep the caret, and never shows half a kanji.
  EXPECT_EQ(text::EncodeUtf8(edit.Shown(6)), "ルミ");
  EXPECT_EQ(edit.CaretColumn(6), 4);
  edit.Home();
  EXPECT_EQ(edit.CaretColumn(6), 0);
  EXPECT_EQ(text::EncodeUtf8(edit.Shown(6)), ":\\表ル");

  // Shortened from outside (a character CP932 lacks became one '?').
  edit.End();
  edit.ReplaceTextKeepingCaret(text::DecodeUtf8("?"));
  EXPECT_EQ(edit.Caret(), 1);
}

TEST_F(TtyText, EditBoxStopsAtItsLimit) {
  LineEdit edit;
  EXPECT_TRUE(edit.Insert(std::u32string(kEditLimit - 2, U'a')));
  edit.Home();
  EXPECT_TRUE(edit.Insert(U"表示ルミ"));  // two of four fit, at the caret
  EXPECT_EQ(edit.Text().size(), kEditLimit);
  EXPECT_EQ(edit.Text().substr(0, 3), U"表示a");
  EXPECT_EQ(edit.Caret(), 2);
  EXPECT_FALSE(edit.Insert(U"x"));
  EXPECT_TRUE(edit.Backspace());
  EXPECT_TRUE(edit.Insert(U"xy"));
  EXPECT_EQ(edit.Text().substr(0, 3), U"表xa");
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
