// Texts and where they break, in terminal cells; the window host must break
// them at the same places at 8 pixels a cell (its 16-pixel faces draw ASCII 8
// and Japanese 16 pixels wide).
#pragma once

#include <string>
#include <vector>

namespace lvrd::text {

struct LineBreakRow {
  const char* text;
  int cells;
  std::vector<std::string> lines;
};

inline const std::vector<LineBreakRow>& LineBreakTable() {
  static const std::vector<LineBreakRow> rows = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      // Japanese breaks between any two characters, never inside one.
      {"インストールを中止します", 10, {"インストー", "ルを中止し", "ます"}},
      {"あいう", 5, {"あい", "う"}},
      // A closing mark never starts a line: it moves with the character before.
      {"あいうえ。かき", 8, {"あいう", "え。かき"}},
      {"あいう、", 6, {"あい", "う、"}},
      {"ＯＳですか？", 10, {"ＯＳです", "か？"}},
      {"インストール", 6, {"インス", "トール"}},  // nor a long-vowel mark
      {"ディレクトリ", 4, {"ディ", "レク", "トリ"}},  // nor a small kana
      {"版１.０です", 4, {"版", "１.", "０で", "す"}},  // nor an ASCII full stop
      // An opening mark never ends one.
      {"あいう（新）", 8, {"あいう", "（新）"}},
      {"引用「ルミ」", 6, {"引用", "「ル", "ミ」"}},
      // Words break at spaces, which are dropped at the break.
      {"copy the files now", 10, {"copy the", "files now"}},
      {"abc defgh", 6, {"abc", "defgh"}},
      {"バッチファイル copy_lvrd を起動します。", 20, {"バッチファイル", "copy_lvrd を起動しま", "す。"}},
      {"バッチファイル copy_lvrd を起動します。", 34, {"バッチファイル copy_lvrd を起動し", "ます。"}},
      // Explicit breaks and leading spaces are kept; CR LF is one break.
      {"  ab\n   cd", 12, {"  ab", "   cd"}},
      // ...but never wider than the line.
      {"        ab", 4, {"    ", "ab"}},
      {"     ＡＢ\n  C", 20, {"     ＡＢ", "  C"}},
      {"ab\r\ncd\n", 12, {"ab", "cd", ""}},
      {"a\r\nb\rc", 10, {"a", "b", "c"}},
      // A word wider than the line is cut between characters.
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"x abcdefghij", 4, {"x", "abcd", "efgh", "ij"}},
      {"C:\\表示\\ルミ", 5, {"C:\\表", "示\\ル", "ミ"}},
  };
  return rows;
}

}  // namespace lvrd::text
