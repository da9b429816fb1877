// The answer file: one line for each dialog that opens, in order.
//
//   <idd> <action>[=<text>]      actions: ok cancel esc close sys=0xNNNN
//
// Blank lines and lines starting with '#' are skipped; LF or CR LF ends a
// line. Parsing is pure so that it can be tested and fuzzed on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/resources.h"

namespace lvrd {

enum class AnswerAction { Ok, Cancel, Escape, Close, SystemCommand };

struct Answer {
  int line_number;
  int idd;
  AnswerAction action;
  unsigned system_command = 0;      // for SystemCommand
  std::optional<std::string> text;  // UTF-8, typed into the dialog's edit box
};

struct AnswerFileError {
  int line_number;
  std::string message;
};

struct ParsedAnswers {
  std::vector<Answer> answers;
  std::optional<AnswerFileError> error;  // the first malformed line
};

// What the parser knows of the program: the dialogs an answer may name, and
// those that take `=text` (a dialog with a single-line edit box to type in).
struct AnswerDialogs {
  std::vector<int> ids;
  std::vector<int> text_ids;

  bool Has(int idd) const;
  bool TakesText(int idd) const;
  static AnswerDialogs FromResources(const ResourceModule& resources);
};

ParsedAnswers ParseAnswerFile(std::string_view content, const AnswerDialogs& dialogs);

}  // namespace lvrd
