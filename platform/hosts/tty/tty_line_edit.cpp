/*
 * Keeps one edit box's text, caret and scroll start; edits move caret_ by character, and
 * FirstShown, Shown and CaretColumn each first adjust first_shown_ so the caret stays inside the
 * given width.
 */
#include "platform/hosts/tty/tty_line_edit.h"

#include <algorithm>

#include "platform/hosts/tty/tty_text.h"
#include "platform/text/cell_width.h"
#include "platform/text/line_break.h"
#include "platform/text/utf8.h"

namespace lvrd::tty {

void LineEdit::SetText(std::u32string text) {
  text_ = std::move(text);
  caret_ = static_cast<int>(text_.size());
  first_shown_ = 0;
}

void LineEdit::ReplaceTextKeepingCaret(std::u32string text) {
  text_ = std::move(text);
  caret_ = std::min(caret_, static_cast<int>(text_.size()));
  // The scroll start never stays after the clamped caret.
  first_shown_ = std::min(first_shown_, caret_);
}

bool LineEdit::Insert(std::u32string_view typed) {
  // Room is zero when the text already exceeds a lowered limit, so the size_t subtraction cannot
  // wrap.
  size_t room = text_.size() < limit_ ? limit_ - text_.size() : 0;
  typed = typed.substr(0, room);
  if (typed.empty()) return false;
  text_.insert(static_cast<size_t>(caret_), typed);
  caret_ += static_cast<int>(typed.size());
  return true;
}

bool LineEdit::Backspace() {
  if (caret_ == 0) return false;
  text_.erase(static_cast<size_t>(--caret_), 1);
  return true;
}

bool LineEdit::Delete() {
  if (caret_ >= static_cast<int>(text_.size())) return false;
  text_.erase(static_cast<size_t>(caret_), 1);
  return true;
}

void LineEdit::Left() { caret_ = std::max(0, caret_ - 1); }
void LineEdit::Right() { caret_ = std::min(static_cast<int>(text_.size()), caret_ + 1); }
void LineEdit::Home() { caret_ = 0; }
void LineEdit::End() { caret_ = static_cast<int>(text_.size()); }

int LineEdit::FirstShown(int width) {
  if (width < 1) width = 1;
  // Scrolls left at once when the caret moved before the first shown character.
  first_shown_ = std::min(first_shown_, caret_);
  // The caret needs one cell of its own after the characters before it.
  int caret_column = text::TextWidth(std::u32string_view(text_).substr(first_shown_, caret_ - first_shown_));
  while (first_shown_ < caret_ && caret_column + 1 > width) caret_column -= text::CharWidth(text_[first_shown_++]);
  return first_shown_;
}

std::u32string LineEdit::Shown(int width) {
  int first = FirstShown(width);
  std::u32string shown;
  int used = 0;
  for (size_t i = first; i < text_.size(); ++i) {
    int char_width = text::CharWidth(text_[i]);
    // Stops before a character that would cross the width, so a double-width one is never cut.
    if (used + char_width > width) break;
    shown.push_back(text_[i]);
    used += char_width;
  }
  return shown;
}

int LineEdit::CaretColumn(int width) {
  int first = FirstShown(width);
  return text::TextWidth(std::u32string_view(text_).substr(first, caret_ - first));
}

}  // namespace lvrd::tty
