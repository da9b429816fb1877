// DialogWindow: one shown dialog, the meeting point of a host and the program.
//
// Whoever shows a dialog creates it from a template, a message target (the
// framework: its CWnd) and the run it belongs to. The host reads it to draw (controls, focus,
// menu, iconic state) and calls its user actions; each action becomes the
// message the program's window would receive, is told to the run observers
// (the recorder), and the modal loop ends once the handler that called End
// has returned.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/menu.h"
#include "platform/window/message_target.h"
#include "platform/window/resources.h"
#include "platform/window/window_types.h"

namespace lvrd {

class Host;
class DeviceContext;
class RunObservers;

// What a dialog belongs to: the run's host, the program's resources and who
// watches the run. The same for every dialog of one run.
struct WindowContext {
  Host& host;
  const ResourceModule& resources;
  const RunObservers& observers;
};

struct ControlState {
  const ControlTemplate* control;
  std::string text;  // CP932, as the program reads and writes it
};

// What a host keeps for each window of its own (widgets, screen areas).
class HostWindowData {
 public:
  virtual ~HostWindowData() = default;
};

class DialogWindow {
 public:
  DialogWindow(const DialogTemplate& dialog, MessageTarget& target, DialogWindow* owner,
               const WindowContext& context);
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  const DialogTemplate& Template() const { return template_; }
  int Id() const { return template_.id; }
  std::string CaptionUtf8() const;
  DialogWindow* Owner() const { return owner_; }
  Host& OwningHost() { return context_.host; }
  // The program's resources: what its icons and strings come from.
  const ResourceModule& Resources() const { return context_.resources; }

  // Controls, in template (and tab) order.
  const std::vector<ControlState>& Controls() const { return controls_; }
  bool HasControl(int id) const;
  std::string ControlText(int id) const;             // CP932
  std::string ControlTextUtf8(int id) const;
  void SetControlText(int id, const std::string& cp932);  // by the program

  // The dialog's edit box (the first edit control), or null. Its text is
  // what the transcript shows of the dialog.
  const ControlState* EditBox() const;
  // The single-line edit box a user types a value into, or null: what an
  // answer's `=text` fills and a recorded answer carries.
  const ControlState* LineEditBox() const;

  // Focus is an index into Controls(), or -1.
  int FocusIndex() const { return focus_; }
  void SetFocusIndex(int index);
  void FocusFirstTabStop();
  // Moves the focus to the next (or previous) tab stop, wrapping.
  void MoveFocus(bool backwards);
  // The push button Enter presses: the focused one, else the default one.
  int EnterButtonId() const;
  int FirstButtonId() const;
  // The second push button, or 0 when the dialog has only one.
  int SecondButtonId() const;

  bool IsIconic() const { return iconic_; }
  void SetIconic(bool iconic);
  bool IsCentered() const { return centered_; }
  void Center();
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible);

  Menu& SystemMenu() { return system_menu_; }
  const Menu& SystemMenu() const { return system_menu_; }

  bool HasEnded() const { return ended_; }
  int Result() const { return result_; }
  void End(int result);

  RECT ClientRect() const;

  // The device context of the WM_PAINT being handled, else null.
  DeviceContext* PaintContext() const { return paint_context_; }

  // User actions, called by the host. An exception out of the program's
  // handler (the run ended from inside it) never unwinds through the host,
  // whose loop may be a toolkit's, called back from C libraries: it ends the
  // window's loop, and DoModal throws it again once RunModal has returned.
  void PushButton(int id);                 // a push button, by id
  void PressEnter();                       // EnterButtonId()
  void PressEscape();                      // IDCANCEL
  void PressCloseBox();                    // SC_CLOSE
  void ChooseSystemCommand(UINT command);  // a system-menu pick
  void TypeText(int id, const std::string& cp932);  // the edit box now holds this
  void RequestHelp();                      // F1: WM_HELP
  void Paint(DeviceContext& context);      // WM_PAINT on that surface

  // Throws what a handler threw, if anything.
  void RethrowPending();

  std::unique_ptr<HostWindowData> host_data;

 private:
  void Record(const char* action);
  void Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  template <class Action>
  void Guarded(Action action);

  const DialogTemplate& template_;
  MessageTarget& target_;
  DialogWindow* owner_;
  WindowContext context_;
  std::vector<ControlState> controls_;
  Menu system_menu_;
  int focus_ = -1;
  bool iconic_ = false;
  bool centered_ = false;
  bool visible_ = true;
  bool ended_ = false;
  int result_ = 0;
  DeviceContext* paint_context_ = nullptr;
  std::exception_ptr pending_;
};

// Where a host draws; WM_PAINT handlers reach it through CPaintDC.
class DeviceContext {
 public:
  virtual ~DeviceContext() = default;
  virtual void EraseBackground() {}
  virtual void DrawIcon(int x, int y, const IconResource& icon) {
    (void)x;
    (void)y;
    (void)icon;
  }
};

}  // namespace lvrd
