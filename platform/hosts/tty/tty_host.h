// The tty host: dialogs full screen in a terminal, with ncursesw, for
// installs over SSH.
//
// Implements: host creation by newterm (TERM unset or unknown, no terminal,
// or no cursor addressing is a clear error, never an exit from inside
// curses); drawing and reading in the user's locale whatever its character
// set (UTF-8, EUC-JP, Shift_JIS; C.UTF-8 only when it does not load), a
// character the set lacks drawn as '?'; nested modal loops drawing every
// dialog over those below (see tty_view.h); the dialog keys as terminals send
// them (Tab, Shift+Tab, arrows between push buttons, Space and Enter as on
// the desktop, Esc and Ctrl+C as IDCANCEL, Alt+F4 as ESC [1;3S, kf52 or Esc
// then F4 for the close box, F10, Shift+F10, the Menu key and Alt+Space as
// ESC SP or U+00A0 for the system menu, and ESC [29~ and ESC [34~ where they
// are F16 and F20); clicks on push buttons and menu items, and on the edit
// box to focus it; editing in the single-line edit box
// by character up to kEditLimit characters; bracketed paste into it up to
// the first line break, pressing nothing; scrolling a read-only box with the
// arrows; NO_COLOR; a terminal that draws line characters two cells wide
// (found by a cursor position report after the first paint, without
// waiting for it) redrawn with ASCII frames; terminal resizes; a notice when
// the terminal is smaller than a dialog; minimise and restore (Enter
// restores); handing the terminal to a child and taking it back; one write a
// screen update and no wake-up while idle; and restoring the terminal on
// every way out: normal end, SIGTERM, SIGHUP and SIGINT (the run ends with
// 128 + the signal), the terminal going away (129), and crashes (SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL: restored, then the signal is raised
// again).
// Does not implement: dragging or the mouse wheel, SC_MOVE, SC_SIZE and
// SC_MAXIMIZE (greyed: a terminal has no place to move a dialog to),
// selection and clipboard in the edit box, help (F1 reaches the program,
// which has none).
#pragma once

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/ending_signals.h"
#include "platform/window/host.h"
#include "platform/hosts/tty/tty_layout.h"
#include "platform/hosts/tty/tty_line_edit.h"

// ncurses' SCREEN; its header defines TRUE and FALSE, which the framework
// declares too, so only the host's sources include it, last.
struct screen;

namespace lvrd::tty {

class TtyHost : public Host {
 public:

  // Null (and why, with exit status 2) when this terminal cannot be used.
  static std::unique_ptr<Host> Create(HostStartError& error);

  TtyHost(::screen* screen, std::unique_ptr<os::EndingSignals> signals, const std::string& codeset, bool colors);
  ~TtyHost() override;

  void RunModal(DialogWindow& window) override;
  void WindowChanged(DialogWindow& window) override;
  RECT ClientRect(const DialogWindow& window) const override;
  void ChildStarting() override;
  void ChildEnded() override;
  void RunEnded(int& status) override;

 private:
  // What an Esc and the bytes after it mean.
  struct Escape {
    enum Kind { kAlone, kAltSpace, kAltF4, kMenu, kPasteStart, kPasteEnd, kCursorReport, kOther } kind;
    int row = 0, column = 0;  // a cursor report's, 1-based
  };

  void Redraw();
  // True (and the size needed) when a shown dialog does not fit the screen.
  bool ScreenTooSmall(CellSize* needed) const;
  void HandleKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleMenuKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleEditKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleBoxKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleEscape(DialogWindow& window, const Escape& escape);
  // A button press or release of the mouse (xterm's reports, SGR 1006).
  void HandleMouse(DialogWindow& window);
  void HandleMouseReport(DialogWindow& window, CellPoint point, bool pressed, bool released);
  // Reads what follows an Esc that came from the terminal.
  Escape ReadEscape();
  void StartPaste(DialogWindow& window);
  void HandlePasteByte(int byte);
  void EndPaste(DialogWindow& window);
  // Inserts `typed` at the caret of the focused single-line edit box.
  void InsertText(DialogWindow& window, std::u32string_view typed);
  void OpenMenu(DialogWindow& window);
  void MoveMenuSelection(DialogWindow& window, int step);
  // Asks the terminal where one line character left the cursor.
  void SendLineProbe(const CellRect& frame);
  void TakeCursorReport(const Escape& report);
  // Waits for input, a signal or the terminal going away; never wakes by
  // itself, except during a paste that may have lost its end.
  void WaitForInput();
  // No key came: the terminal gone, or nothing yet.
  void HandleNoKey();
  // Ends the run at once if a signal asked for it.
  void TakePendingSignal();
  void SetBracketedPaste(bool on);
  // Gives the terminal back as the shell had it; safe to call again.
  void Restore();

  ::screen* screen_;
  std::vector<DialogWindow*> stack_;  // windows in RunModal, innermost last
  DialogWindow* menu_window_ = nullptr;
  int menu_selected_ = 0;
  int mouse_pressed_ = -1;  // what the last press of the mouse was on
  bool dirty_ = true;
  bool suspended_ = false;
  bool restored_ = false;
  // Why the texts show as ?s, for standard error once the run has ended.
  std::string locale_notice_;
  bool hung_up_ = false;
  // Held from before curses starts to the end of the host.
  std::unique_ptr<os::EndingSignals> signals_;
  // The probe for double-width line characters: not sent, waiting for the
  // answer (at probe_column_), or done.
  enum class Probe { kNotSent, kSent, kDone } probe_ = Probe::kNotSent;
  int probe_column_ = 0;
  // A bracketed paste: its bytes so far, and whether a line break ended it.
  bool pasting_ = false;
  bool paste_line_ended_ = false;
  std::string paste_bytes_;
};

}  // namespace lvrd::tty
