/*
 * BreakLines cuts the text into paragraphs at CR, LF or CRLF and hands each to BreakParagraph,
 * which appends its lines to one shared vector. SplitPieces first turns a paragraph into pieces
 * that are never split while they fit: single spaces, runs of non-space ASCII and single non-ASCII
 * characters, with closing marks glued to the piece before and the piece after an opening mark
 * glued to it. BreakParagraph then fills lines greedily, asking the caller's measure about each
 * whole candidate line, and cuts a piece between characters only when it cannot fit even on a line
 * of its own.
 */
#include "platform/text/line_break.h"

#include <algorithm>

#include "platform/text/cell_width.h"

namespace lvrd::text {

// Plain membership in a fixed list: closing brackets and punctuation, the long vowel mark, small
// kana, and their halfwidth and ASCII forms.
bool MayNotStartLine(char32_t c) {
  static const std::u32string_view kClosing =
      U"。、，．）」』】〕］｝〉》！？ーッャュョっゃゅょァィゥェォぁぃぅぇぉ・：；｡､｣ｰ)]}.,!?:;";
  return kClosing.find(c) != std::u32string_view::npos;
}

bool MayNotEndLine(char32_t c) {
  static const std::u32string_view kOpening = U"（「『【〔［｛〈《｢([{";
  return kOpening.find(c) != std::u32string_view::npos;
}

namespace {

// A piece of a paragraph that is never split, unless wider than a line.
struct Piece {
  std::u32string text;
  bool space = false;
};

// Any ASCII character other than a space, tabs and control codes included, belongs to a word run.
bool IsAsciiWord(char32_t c) { return c < 0x80 && c != U' '; }

std::vector<Piece> SplitPieces(std::u32string_view paragraph) {
  std::vector<Piece> pieces;
  bool glue_next = false;  // the piece before ends in an opening mark
  for (size_t i = 0; i < paragraph.size();) {
    if (paragraph[i] == U' ') {
      pieces.push_back({U" ", true});
      glue_next = false;
      ++i;
      continue;
    }
    size_t end = i + 1;
    if (IsAsciiWord(paragraph[i]))
      while (end < paragraph.size() && IsAsciiWord(paragraph[end])) ++end;
    std::u32string_view piece = paragraph.substr(i, end - i);
    // Glue never crosses a space, because space pieces are never joined into and they reset
    // glue_next. For 「あ」, あ joins 「 through glue_next and 」 joins as a closing mark, giving the
    // single piece 「あ」.
    bool joins = !pieces.empty() && !pieces.back().space && (glue_next || MayNotStartLine(piece.front()));
    if (joins)
      pieces.back().text += piece;
    else
      pieces.push_back({std::u32string(piece)});
    // After a join, piece.back() is still the merged piece's last character, so the glue carries
    // through chains such as 「「あ.
    glue_next = MayNotEndLine(piece.back());
    i = end;
  }
  return pieces;
}

void TrimTrailingSpaces(std::u32string& line) {
  while (!line.empty() && line.back() == U' ') line.pop_back();
}

void BreakParagraph(std::u32string_view paragraph, double width, const MeasureLine& measure,
                    std::vector<std::u32string>& lines) {
  std::u32string line;
  bool line_has_text = false;  // beyond the paragraph's leading spaces
  bool first_line = true;
  auto fits = [&](const std::u32string& candidate) { return measure(candidate) <= width; };
  for (Piece& piece : SplitPieces(paragraph)) {
    // Spaces met before any text are indentation on the first line and are dropped at the start of
    // a wrapped line.
    if (!line_has_text && piece.space) {
      // Indentation is kept while it fits; spaces that would begin a wrapped
      // line are not.
      if (first_line && fits(line + piece.text)) line += piece.text;
      continue;
    }
    if (fits(line + piece.text)) {
      line += piece.text;
      line_has_text = line_has_text || !piece.space;
      continue;
    }
    // A space that does not fit ends the line; the spaces that follow are then skipped by the
    // check above.
    if (piece.space) {
      // A space at the break is dropped.
      TrimTrailingSpaces(line);
      lines.push_back(line);
      line.clear();
      line_has_text = false;
      first_line = false;
      continue;
    }
    if (line_has_text) {
      TrimTrailingSpaces(line);
      lines.push_back(line);
      line.clear();
      first_line = false;
    }
    // A piece wider than a line is cut between characters.
    std::u32string rest = piece.text;
    // With a width of 2 cells and an empty line, "ABCDE" becomes "AB" and "CD", and "E" stays on
    // the open line for the next piece.
    while (!rest.empty() && !fits(line + rest)) {
      size_t fit = 0;
      while (fit < rest.size() && fits(line + rest.substr(0, fit + 1))) ++fit;
      // Forcing one character keeps the loop moving when even one character is wider than the
      // line. When the line already holds something, nothing is taken and the line is flushed so
      // the next pass starts empty.
      if (fit == 0 && line.empty()) fit = 1;
      line += rest.substr(0, fit);
      rest.erase(0, fit);
      if (!rest.empty()) {
        lines.push_back(line);
        line.clear();
        first_line = false;
      }
    }
    line += rest;
    line_has_text = true;
  }
  // The last line is pushed even when empty, so an empty paragraph still yields one line.
  TrimTrailingSpaces(line);
  lines.push_back(line);
}

}  // namespace

std::vector<std::u32string> BreakLines(std::u32string_view text, double width, const MeasureLine& measure) {
  std::vector<std::u32string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of(U"\r\n", start);
    // With no break left, substr with npos takes the rest of the text.
    BreakParagraph(text.substr(start, end == std::u32string_view::npos ? end : end - start), width, measure,
                   lines);
    if (end == std::u32string_view::npos) break;
    // CRLF counts as one break. "a\r\nb" gives two lines, while "a\n\nb" gives three, the middle
    // one empty; text ending in a break gives a trailing empty line.
    start = end + ((text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n') ? 2 : 1);
  }
  return lines;
}

std::vector<std::u32string> BreakLinesInCells(std::u32string_view text, int cells) {
  // Clamping to at least one cell keeps a zero or negative width usable.
  return BreakLines(text, std::max(cells, 1), [](std::u32string_view line) { return TextWidth(line); });
}

}  // namespace lvrd::text
