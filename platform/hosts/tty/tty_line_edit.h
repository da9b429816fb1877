// A single-line edit box's text, caret and sideways scroll, by character.
//
// Implements: caret movement (left, right, home, end), typing and pasting at
// the caret, backspace and delete, all by character so that a Japanese
// character is never split; sideways scrolling that keeps the caret inside a
// field of a given width in cells (the caret may sit after the last
// character, so the field keeps a cell for it).
// Does not implement: selection, clipboard, undo, word moves.
#pragma once

#include <string>
#include <string_view>

namespace lvrd::tty {

// Characters a single-line edit box holds unless told otherwise, as many as
// the window host's.
constexpr size_t kEditLimit = 32767;

class LineEdit {
 public:
  // Replaces the text and puts the caret at its end.
  void SetText(std::u32string text);
  // Replaces the text and keeps the caret where it was, as far as it can.
  void ReplaceTextKeepingCaret(std::u32string text);
  const std::u32string& Text() const { return text_; }
  int Caret() const { return caret_; }

  // At most `limit` characters: typing and pasting stop there.
  void SetLimit(size_t limit) { limit_ = limit; }
  // Inserts as much of `typed` as the limit leaves room for; false when
  // nothing fitted.
  bool Insert(std::u32string_view typed);
  // Each returns false when nothing changed.
  bool Backspace();
  bool Delete();
  void Left();
  void Right();
  void Home();
  void End();

  // What a field `width` cells wide shows: the first character shown, after
  // the scroll moved just enough to keep the caret visible.
  int FirstShown(int width);
  // The shown text, never wider than `width`, and the caret's column in it.
  std::u32string Shown(int width);
  int CaretColumn(int width);

 private:
  std::u32string text_;
  int caret_ = 0;
  int first_shown_ = 0;
  size_t limit_ = kEditLimit;
};

}  // namespace lvrd::tty
