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

#include <memory>

#include "platform/os/ending_signals.h"
#include "platform/window/host.h"
#include "platform/hosts/gui/gui_accessibility.h"
#include "platform/hosts/gui/gui_console.h"
#include "platform/hosts/gui/gui_fonts.h"

namespace lvrd::gui {

class GuiHost : public Host {
 public:
  GuiHost(Display* display, const IconResource* program_icon);
  ~GuiHost() override;

  void RunModal(DialogWindow& window) override;
  void WindowChanged(DialogWindow& window) override;
  void SystemCommand(DialogWindow& window, UINT command) override;
  RECT ClientRect(const DialogWindow& window) const override;
  ChildConsole* CommandConsole() override { return &console_; }

  // Opens the display `name` (DISPLAY, which the loader has checked); null
  // (and why) when it cannot.
  static std::unique_ptr<Host> Create(const char* name, const IconResource* program_icon, HostStartError& error);

 private:
  // The display is gone: the run ends (status 2, host_lost).
  [[noreturn]] static void EndRunWithoutDisplay();
  // An open menu's own loop cannot end without its display, nor notice a
  // signal: the menu is closed as Esc would close it.
  static void CloseMenuWhenEnding(void* host);

  Display* display_;
  double dpi_;
  GuiConsole console_;
  std::unique_ptr<Accessibility> accessibility_;  // null while no reader listens
  // SIGINT, SIGTERM and SIGHUP at a dialog end the run with its end record,
  // as in every host; while a command runs, the command's own scope has them.
  os::EndingSignals signals_;
};

}  // namespace lvrd::gui
