// The gui host: real windows on an X display, drawn with FLTK 1.3.
//
// Implements: every template with its font (IPAGothic for System, IPAMincho
// for the Mincho face) at 12 pt on the screen's resolution, dialog units by
// the 52-letter rule, modal nested loops, the dialog keys and the system
// menu (see gui_dialog_view.h), placement (centred on the screen when the
// program centred the dialog, else at the template position from the owner's
// client origin), keyboard focus given to a new dialog when no window
// manager hands it out, minimise and restore, SC_MOVE by the arrow keys,
// Japanese input through the user's input method (gui_input_method.h), the
// window manager's properties (gui_desktop.h), a console for a running
// command (gui_console.h), failed X requests survived and a lost display
// ending the run with status 2 once any running command has ended
// (gui_display.h), SIGINT, SIGTERM and SIGHUP at a dialog ending the run as
// in every host (SignalEnd), the dialogs on the accessibility bus when a screen reader
// asks (gui_accessibility.h).
// Does not implement: SC_SIZE and SC_MAXIMIZE (a modal frame has neither),
// several screens (centres on the first), help beyond handing F1 over.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>

#include "platform/hosts/gui/gui_accessibility.h"
#include "platform/hosts/gui/gui_console.h"
#include "platform/hosts/gui/gui_dialog.h"
#include "platform/hosts/gui/gui_fonts.h"
#include "platform/hosts/gui/gui_module_abi.h"

namespace lvrd::gui {

struct GuiWindowData;

// The host behind the module's table (gui_module.cpp). The program's side
// of the table turns what RunModal returns into the run's end.
class GuiHost {
 public:
  GuiHost(const lvrd_gui_program& program, Display* display);
  ~GuiHost();

  // Shows the window and runs its loop until it ends (end.ended 0), the
  // display goes (status 2, host_lost) or a signal comes (its number): the
  // program ends the run for the last two, once this has returned.
  lvrd_gui_run_end RunModal(lvrd_gui_window* window);
  void WindowChanged(lvrd_gui_window* window);
  void SystemCommand(lvrd_gui_window* window, unsigned command);
  void ClientRect(lvrd_gui_window* window, int& width, int& height);
  GuiConsole& Console() { return console_; }

  // Opens the display `name` (DISPLAY, which the loader has checked); null
  // (and why) when it cannot.
  static std::unique_ptr<GuiHost> Create(const lvrd_gui_program& program, const char* name,
                                         lvrd_gui_start_error& error);

 private:
  // An open menu's own loop cannot end without its display, nor notice a
  // signal: the menu is closed as Esc would close it.
  static void CloseMenuWhenEnding(void* host);
  // SIGINT, SIGTERM and SIGHUP at a dialog end the run with its end record,
  // as in every host; the program keeps them, and while a command runs, the
  // command's own scope has them.
  int SignalPending() const { return program_.signal_pending(program_.run); }
  int TakeSignal() { return program_.take_signal(program_.run); }
  GuiWindowData* DataOf(lvrd_gui_window* window) const;
  void Place(GuiWindowData& data);

  const lvrd_gui_program& program_;
  Display* display_;
  double dpi_;
  GuiConsole console_;
  std::unique_ptr<Accessibility> accessibility_;  // null while no reader listens
  std::map<lvrd_gui_window*, GuiWindowData*> windows_;  // those whose loop runs
};

}  // namespace lvrd::gui
