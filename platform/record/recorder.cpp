#include "platform/record/recorder.h"

#include "platform/window/dialog_window.h"

namespace lvrd {

void Recorder::Begin() {
  file_.Begin();
  file_.WriteLine("# Recorded by lvrd_install; replay with LVRD_ANSWERS=FILE.");
}

void Recorder::Answered(const DialogWindow& window, std::string_view action) {
  std::string line = std::to_string(window.Id()) + " " + std::string(action);
  // An answer to a dialog the user types into carries the text, so a replay
  // types it too; a system command takes no text.
  const ControlState* edit = window.LineEditBox();
  if (edit && action.rfind("sys=", 0) != 0) line += "=" + window.ControlTextUtf8(edit->control->id);
  file_.WriteLine(line);
}

}  // namespace lvrd
