// Where lines of text break, the same in a window and on a terminal.
//
// Implements: breaks at "\r\n", "\n" and "\r" always; else after a space, or
// before or after a character outside ASCII, so that Japanese breaks between
// any two characters and a run of ASCII (a word, a path) stays whole while it
// fits a line; the Japanese rules that a closing mark (。、」）ー small kana
// ...) never starts a line and an opening one (「（ ...) never ends one; spaces
// at a break dropped, those that begin a paragraph kept; a piece wider than a
// line cut between characters.
// Does not implement: the full Unicode line-breaking algorithm (see the
// README), hyphenation, right-to-left text, tab stops.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lvrd::text {

// Width of a candidate line in the caller's unit (pixels, cells). It is asked
// about whole lines, never summed, so kerning may make it non-additive.
using MeasureLine = std::function<double(std::u32string_view line)>;

std::vector<std::u32string> BreakLines(std::u32string_view text, double width, const MeasureLine& measure);

// The same, measured in terminal cells (cell_width.h).
std::vector<std::u32string> BreakLinesInCells(std::u32string_view text, int cells);

bool MayNotStartLine(char32_t c);
bool MayNotEndLine(char32_t c);

}  // namespace lvrd::text
