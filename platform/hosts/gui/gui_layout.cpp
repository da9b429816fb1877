// Dialog units and line breaking for the gui host; see gui_layout.h for what
// is and is not implemented.
#include "platform/hosts/gui/gui_layout.h"

#include <algorithm>
#include <cmath>

namespace lvrd::gui {

const char kBaseLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int BaseXFromLetterWidth(double width_of_52_letters) {
  return static_cast<int>(std::lround(width_of_52_letters / 52.0));
}

int PointsToPixels(int points, double dpi) {
  if (!(dpi > 0)) dpi = 96;
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

Face FaceForFontName(std::u16string_view name) {
  if (name.find(u"明朝") != std::u16string_view::npos) return Face::Mincho;
  if (name.find(u"Mincho") != std::u16string_view::npos) return Face::Mincho;
  return Face::Gothic;
}

namespace {

size_t CharacterLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Marks that close a phrase: a line may not start with one, so they stay on
// the line before even if it overflows a little.
bool MayNotStartLine(std::string_view character) {
  static const std::string_view kClosing[] = {
      "。", "、", "，", "．", "）", "」", "』", "】", "！", "？", "ー", "ッ", "ャ", "ュ", "ョ",
      "っ", "ゃ", "ゅ", "ょ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "・",
      "：", "；", ")", ".", ",", "!", "?", ":", ";", "｡", "､", "ｰ"};
  for (std::string_view closing : kClosing)
    if (character == closing) return true;
  return false;
}

// A piece of a paragraph that is never split, unless wider than a line.
struct Piece {
  std::string text;
  bool space = false;
};

std::vector<Piece> SplitPieces(std::string_view paragraph) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < paragraph.size()) {
    unsigned char c = static_cast<unsigned char>(paragraph[i]);
    if (c == ' ') {
      pieces.push_back({" ", true});
      ++i;
    } else if (c < 0x80) {
      size_t end = i;
      while (end < paragraph.size() && static_cast<unsigned char>(paragraph[end]) < 0x80 &&
             paragraph[end] != ' ')
        ++end;
      pieces.push_back({std::string(paragraph.substr(i, end - i))});
      i = end;
    } else {
      size_t length = std::min(CharacterLength(c), paragraph.size() - i);
      std::string_view character = paragraph.substr(i, length);
      if (!pieces.empty() && !pieces.back().space && MayNotStartLine(character))
        pieces.back().text += character;
      else
        pieces.push_back({std::string(character)});
      i += length;
    }
  }
  return pieces;
}

void TrimTrailingSpaces(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

void BreakParagraph(std::string_view paragraph, int width, const MeasureText& measure,
                    std::vector<std::string>& lines) {
  std::string line;
  bool line_has_text = false;  // beyond the paragraph's leading spaces
  bool first_line = true;
  for (Piece& piece : SplitPieces(paragraph)) {
    if (!line_has_text && piece.space) {
      // Indentation is kept; spaces that would begin a wrapped line are not.
      if (first_line) line += piece.text;
      continue;
    }
    if (measure(line + piece.text) <= width) {
      line += piece.text;
      line_has_text = line_has_text || !piece.space;
      continue;
    }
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
    std::string rest = piece.text;
    while (!rest.empty() && measure(line + rest) > width) {
      size_t fit = 0;
      while (fit < rest.size()) {
        size_t next = fit + CharacterLength(static_cast<unsigned char>(rest[fit]));
        if (measure(line + rest.substr(0, next)) > width) break;
        fit = next;
      }
      if (fit == 0 && line.empty()) fit = CharacterLength(static_cast<unsigned char>(rest[0]));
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
  TrimTrailingSpaces(line);
  lines.push_back(line);
}

}  // namespace

std::vector<std::string> BreakLines(std::string_view text, int width, const MeasureText& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    BreakParagraph(paragraph, width, measure, lines);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace lvrd::gui
