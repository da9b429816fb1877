/*
 * DialogWindow keeps the dialog's state that the host draws: each control's CP932 text copied from
 * the template, a focus index, and the iconic, centred, visible and ended flags. Every change the
 * program makes calls host.WindowChanged. User actions from the host run inside Guarded, which
 * records the action with the run observers and then dispatches the message to the target. An
 * exception from the handler is stored, marks the window ended so the host's loop stops, and is
 * thrown again by RethrowPending. Once ended, Dispatch drops further messages.
 */
#include "platform/window/dialog_window.h"

#include <cstdio>
#include <utility>

#include "platform/text/cp932.h"
#include "platform/window/host.h"
#include "platform/window/run_observer.h"

namespace lvrd {

DialogWindow::DialogWindow(const DialogTemplate& dialog, MessageTarget& target, DialogWindow* owner,
                           const WindowContext& context)
    : template_(dialog), target_(target), owner_(owner), context_(context) {
  controls_.reserve(dialog.controls.size());
  // controls_ points into the template's control list and template_ is a reference, so the
  // template must outlive the window.
  for (const ControlTemplate& control : dialog.controls)
    controls_.push_back(ControlState{&control, text::Utf16ToCp932(control.text)});
  system_menu_.ResetToSystemDefault();
}

std::string DialogWindow::CaptionUtf8() const { return text::Utf16ToUtf8(template_.caption); }

// Lookups by id take the first matching control, so with duplicate ids the later ones are
// unreachable.
bool DialogWindow::HasControl(int id) const {
  for (const ControlState& state : controls_)
    if (state.control->id == id) return true;
  return false;
}

std::string DialogWindow::ControlText(int id) const {
  for (const ControlState& state : controls_)
    if (state.control->id == id) return state.text;
  // An unknown id reads as empty text, the same as an empty control.
  return {};
}

std::string DialogWindow::ControlTextUtf8(int id) const { return text::Cp932ToUtf8(ControlText(id)); }

// An unknown id is ignored, and the host is not told.
void DialogWindow::SetControlText(int id, const std::string& cp932) {
  for (ControlState& state : controls_) {
    if (state.control->id == id) {
      state.text = cp932;
      context_.host.WindowChanged(*this);
      return;
    }
  }
}

const ControlState* DialogWindow::EditBox() const {
  for (const ControlState& state : controls_)
    if (state.control->control_class == ControlClass::Edit) return &state;
  return nullptr;
}

const ControlState* DialogWindow::LineEditBox() const {
  for (const ControlState& state : controls_)
    if (state.control->IsLineEdit()) return &state;
  return nullptr;
}

void DialogWindow::SetFocusIndex(int index) {
  // -1 clears the focus; any other out-of-range index is ignored.
  if (index >= -1 && index < static_cast<int>(controls_.size())) focus_ = index;
}

void DialogWindow::FocusFirstTabStop() {
  // The focus stays at -1 when no control is a tab stop.
  focus_ = -1;
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].control->IsTabStop()) {
      focus_ = static_cast<int>(i);
      return;
    }
  }
}

void DialogWindow::MoveFocus(bool backwards) {
  int count = static_cast<int>(controls_.size());
  if (count == 0) return;
  int index = focus_;
  for (int step = 0; step < count; ++step) {
    // From -1, forward goes to 0 and backward to the last control. With 3 controls, backward from
    // 0 gives 2. At most count steps are taken, so with no tab stops the focus is left unchanged.
    index = backwards ? (index <= 0 ? count - 1 : index - 1) : (index + 1) % count;
    if (controls_[index].control->IsTabStop()) {
      focus_ = index;
      return;
    }
  }
}

int DialogWindow::EnterButtonId() const {
  // The focused push button wins, then the first default button, then IDOK even when no control
  // has that id.
  if (focus_ >= 0 && controls_[focus_].control->IsPushButton()) return controls_[focus_].control->id;
  for (const ControlState& state : controls_)
    if (state.control->IsDefaultButton()) return state.control->id;
  return IDOK;
}

int DialogWindow::FirstButtonId() const {
  for (const ControlState& state : controls_)
    if (state.control->IsPushButton()) return state.control->id;
  return IDOK;
}

int DialogWindow::SecondButtonId() const {
  bool seen_first = false;
  for (const ControlState& state : controls_) {
    if (!state.control->IsPushButton()) continue;
    if (seen_first) return state.control->id;
    seen_first = true;
  }
  return 0;
}

void DialogWindow::SetIconic(bool iconic) {
  iconic_ = iconic;
  context_.host.WindowChanged(*this);
}

void DialogWindow::Center() {
  centered_ = true;
  context_.host.WindowChanged(*this);
}

void DialogWindow::SetVisible(bool visible) {
  visible_ = visible;
  context_.host.WindowChanged(*this);
}

// Nothing is dispatched here; setting ended_ makes Dispatch drop every later message.
void DialogWindow::End(int result) {
  ended_ = true;
  result_ = result;
  // The window goes away at once; the loop ends once the handler returns.
  visible_ = false;
  context_.host.WindowChanged(*this);
}

RECT DialogWindow::ClientRect() const { return context_.host.ClientRect(*this); }

void DialogWindow::Record(const char* action) { context_.observers.Answered(*this, action); }

void DialogWindow::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  if (ended_) return;
  target_.Send(message, wparam, lparam);
}

template <class Action>
void DialogWindow::Guarded(Action action) {
  // Once a handler has thrown, each further action is ignored until RethrowPending clears it.
  if (pending_) return;
  try {
    action();
  } catch (...) {
    // The window stays as it is on the screen: the run is ending anyway.
    pending_ = std::current_exception();
    ended_ = true;
  }
}

void DialogWindow::RethrowPending() {
  // The exchange clears the stored exception, so a second call throws nothing.
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

void DialogWindow::PushButton(int id) {
  Guarded([&] {
    // Only the first and second push buttons are recorded, as ok and cancel, but every id is
    // dispatched. Recording comes before dispatch, so this answer precedes anything a dialog
    // opened from the handler records.
    if (id == FirstButtonId())
      Record("ok");
    else if (id == SecondButtonId())
      Record("cancel");
    Dispatch(WM_COMMAND, static_cast<WPARAM>(id), 0);
  });
}

void DialogWindow::PressEnter() { PushButton(EnterButtonId()); }

void DialogWindow::PressEscape() {
  Guarded([&] {
    Record("esc");
    Dispatch(WM_COMMAND, IDCANCEL, 0);
  });
}

void DialogWindow::PressCloseBox() {
  Guarded([&] {
    Record("close");
    Dispatch(WM_SYSCOMMAND, SC_CLOSE, 0);
  });
}

void DialogWindow::ChooseSystemCommand(UINT command) {
  Guarded([&] {
    // Window management changes nothing a replay could check, and the window
    // manager may do it to any window, not just the one answering.
    if (!IsWindowManagementCommand(command)) {
      char action[16];
      // The command is written in at least four hex digits, for example 0x10 as sys=0x0010; the
      // buffer fits the longest 32-bit value.
      std::snprintf(action, sizeof action, "sys=0x%04X", command);
      Record(action);
    }
    Dispatch(WM_SYSCOMMAND, command, 0);
  });
}

void DialogWindow::TypeText(int id, const std::string& cp932) {
  for (ControlState& state : controls_) {
    // Typing goes neither through Guarded nor to the program: no message is sent, nothing is
    // recorded and the host is not told. An unknown id or a non-edit control is ignored.
    if (state.control->id != id || state.control->control_class != ControlClass::Edit) continue;
    if (state.control->IsReadOnly()) return;
    std::string text = cp932;
    // A single-line edit keeps what comes before the first line break.
    if (!state.control->IsMultiLine()) text = text.substr(0, text.find_first_of("\r\n"));
    state.text = text;
    return;
  }
}

void DialogWindow::RequestHelp() {
  Guarded([&] { Dispatch(WM_HELP, 0, 0); });
}

void DialogWindow::Paint(DeviceContext& context) {
  // The previous context is saved so that a nested Paint restores the outer one.
  DeviceContext* saved = paint_context_;
  paint_context_ = &context;
  // Painting sends directly rather than through Dispatch, so a window that has ended but is still
  // on the screen is still painted.
  Guarded([&] { target_.Send(WM_PAINT, 0, 0); });
  // Guarded catches what the handler throws, so the context is always restored here.
  paint_context_ = saved;
}

}  // namespace lvrd
