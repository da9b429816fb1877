/*
 * Plays a scripted user against modal dialogs: the Then helpers queue steps, each tied to a dialog
 * id, and RunModal feeds them in order to the open dialog until it ends. Each opened dialog's id,
 * its control 1000 text and its final result are recorded. A wrong id or an exhausted script adds
 * a test failure and presses Escape, so the run goes on.
 */
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include "platform/text/cp932.h"

namespace lvrd::testing {

ScriptedHost& ScriptedHost::Then(int idd, Step step) {
  steps_.push_back(Entry{idd, std::move(step)});
  return *this;
}

ScriptedHost& ScriptedHost::ThenOk(int idd) {
  return Then(idd, [](DialogWindow& w) { w.PushButton(w.FirstButtonId()); });
}

ScriptedHost& ScriptedHost::ThenCancel(int idd) {
  return Then(idd, [](DialogWindow& w) { w.PushButton(w.SecondButtonId()); });
}

ScriptedHost& ScriptedHost::ThenEscape(int idd) {
  return Then(idd, [](DialogWindow& w) { w.PressEscape(); });
}

ScriptedHost& ScriptedHost::ThenClose(int idd) {
  return Then(idd, [](DialogWindow& w) { w.PressCloseBox(); });
}

ScriptedHost& ScriptedHost::ThenType(int idd, const std::string& utf8) {
  return Then(idd, [utf8](DialogWindow& w) {
    // Control 1000 takes CP932 bytes, so the UTF-8 test text is converted first.
    w.TypeText(1000, text::Utf8ToCp932(utf8));
    w.PushButton(w.FirstButtonId());
  });
}

void ScriptedHost::RunModal(DialogWindow& window) {
  // An index, not a reference: a step may open another dialog whose RunModal also grows shown_.
  size_t index = shown_.size();
  shown_.push_back(ShownDialog{window.Id(),
                               window.HasControl(1000) ? window.ControlTextUtf8(1000) : ""});
  // One dialog may take several steps in a row when a step leaves it open.
  while (!window.HasEnded()) {
    if (next_ >= steps_.size()) {
      ADD_FAILURE() << "dialog " << window.Id() << " opened after the script ended";
      window.PressEscape();
      break;
    }
    Entry& entry = steps_[next_++];
    if (entry.idd != window.Id()) {
      ADD_FAILURE() << "expected dialog " << entry.idd << ", shown " << window.Id();
      window.PressEscape();
      break;
    }
    entry.step(window);
  }
  shown_[index].result = window.Result();
}

RECT ScriptedHost::ClientRect(const DialogWindow&) const { return client_rect; }

std::vector<int> ScriptedHost::ShownIds() const {
  std::vector<int> ids;
  for (const ShownDialog& dialog : shown_) ids.push_back(dialog.idd);
  return ids;
}

}  // namespace lvrd::testing
