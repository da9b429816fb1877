// The tty host: dialogs full screen in a terminal, with ncursesw, for
// installs over SSH.
//
// Implements: host creation by newterm (TERM unset or unknown, no terminal,
// or no cursor addressing is a clear error, never an exit from inside
// curses), a UTF-8 LC_CTYPE even when the user's locale is not generated,
// nested modal loops drawing every dialog over those below (see tty_view.h),
// the dialog keys (Tab, Shift+Tab, arrows between push buttons, Space and
// Enter as on the desktop, Esc and Ctrl+C as IDCANCEL, Alt+F4 as the close
// box, F1 for help, F10 or Alt+Space for the system menu), editing in the
// single-line edit box by character, scrolling a read-only box with the
// arrows, terminal resizes, a notice when the terminal is smaller than a
// dialog, minimise and restore (Enter restores), handing the terminal to a
// child and taking it back, and restoring the terminal on every way out:
// normal end, SIGTERM, SIGHUP and SIGINT (the run ends with 128 + the
// signal), the terminal going away (129), and crashes (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL: restored, then the signal is raised again).
// Does not implement: mouse, SC_MOVE, SC_SIZE and SC_MAXIMIZE (a terminal
// has no place to move a dialog to), selection and clipboard in the edit box.
#pragma once

#include <cwchar>
#include <memory>
#include <vector>

#include "platform/window/host.h"
#include "platform/hosts/tty/tty_layout.h"

// ncurses' SCREEN; its header defines TRUE and FALSE, which the framework
// declares too, so only the host's sources include it, last.
struct screen;

namespace lvrd::tty {

class TtyHost : public Host {
 public:
  // Null (and why, with exit status 2) when this terminal cannot be used.
  static std::unique_ptr<Host> Create(HostStartError& error);

  explicit TtyHost(::screen* screen);
  ~TtyHost() override;

  void RunModal(DialogWindow& window) override;
  void WindowChanged(DialogWindow& window) override;
  RECT ClientRect(const DialogWindow& window) const override;
  void SuspendForChild() override;
  void ResumeAfterChild() override;
  void RunEnded(int& status) override;

 private:
  void Redraw();
  // True (and the size needed) when a shown dialog does not fit the screen.
  bool ScreenTooSmall(CellSize* needed) const;
  void HandleKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleMenuKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleEditKey(DialogWindow& window, bool function_key, wint_t key);
  void HandleBoxKey(DialogWindow& window, bool function_key, wint_t key);
  // After Esc: Alt+Space (the menu), Alt+F4 (the close box), or Esc alone.
  void HandleEscape(DialogWindow& window);
  void SkipUnknownSequence(wint_t introducer);
  void OpenMenu(DialogWindow& window);
  void MoveMenuSelection(DialogWindow& window, int step);
  // No key came: a signal, the terminal gone, or just the timeout.
  void HandleNoKey();
  // Ends the run at once if a signal asked for it.
  void TakePendingSignal();
  // Gives the terminal back as the shell had it; safe to call again.
  void Restore();

  ::screen* screen_;
  std::vector<DialogWindow*> stack_;  // windows in RunModal, innermost last
  DialogWindow* menu_window_ = nullptr;
  int menu_selected_ = 0;
  bool dirty_ = true;
  bool suspended_ = false;
  bool restored_ = false;
};

}  // namespace lvrd::tty
