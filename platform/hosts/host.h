// A host shows dialogs to somebody and runs their modal loops.
//
//   Host
//    +- AnswersHost   replays an answer file; no display     (answers/)
//    +- GuiHost       real windows on an X display (FLTK)    (gui/)
//    +- TtyHost       full-screen terminal (ncursesw)        (tty/)
//
// A host never calls the program directly: it turns what the user does into
// the user actions of DialogWindow (a button, Enter, Esc, the close box, a
// system-menu pick, typed text), and the framework dispatches them as
// messages. One host is chosen at start from a table (see host_table.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/win_types.h"

namespace lvrd {

class DialogWindow;

class Host {
 public:
  virtual ~Host() = default;

  // Shows `window` above the windows below it, runs its modal loop until
  // window.HasEnded(), then takes it down. Called again, nested, for a dialog
  // opened from inside one of the window's handlers.
  virtual void RunModal(DialogWindow& window) = 0;

  // The program changed something the user can see (centred, minimised or
  // restored, a control's text, ended): redraw what is needed.
  virtual void WindowChanged(DialogWindow& window) { (void)window; }

  // SC_MOVE, SC_SIZE and SC_MAXIMIZE reach the host: it does what it can.
  virtual void SystemCommand(DialogWindow& window, UINT command) {
    (void)window;
    (void)command;
  }

  // The client area of `window` in pixels (or cells), origin 0,0.
  virtual RECT ClientRect(const DialogWindow& window) const;

  // A child is about to use the installer's standard streams: give the
  // terminal back, and take it again afterwards.
  virtual void SuspendForChild() {}
  virtual void ResumeAfterChild() {}

  // The run has ended; `status` is what the process will exit with. A host may
  // warn (answer lines left over) or change it.
  virtual void RunEnded(int& status) { (void)status; }
};

// The host of this run, or null before one is chosen.
Host* CurrentHost();
void SetCurrentHost(Host* host);

// Thrown by a host that must end the run at once (an answer file that does
// not match, a terminal that vanished). The application runner catches it,
// lets every dialog unwind, and exits with `status`.
struct RunAborted {
  int status;
};

}  // namespace lvrd
