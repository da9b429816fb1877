// A host shows dialogs to somebody and runs their modal loops.
//
//   Host
//    +- AnswersHost   replays an answer file; no display     (hosts/answers/)
//    +- GuiHost       real windows on an X display (FLTK)    (hosts/gui/)
//    +- TtyHost       full-screen terminal (ncursesw)        (hosts/tty/)
//    +- ConsoleHost   plain lines: screen readers, dumb or   (hosts/console/)
//                     serial terminals, expect
//
// A host never calls the program: it turns what the user does into the user
// actions of DialogWindow (a button, Enter, Esc, the close box, a
// system-menu pick, typed text), which become messages to the program's
// window. One host is chosen at start from a table of HostEntry. While the
// program runs a command, the runner's command watcher (system/) hands the
// host's terminal to the child and shows the output in its ChildConsole. A
// host that cannot go on ends the run by throwing RunAborted out of RunModal.
#pragma once

#include <signal.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/window/window_types.h"

namespace lvrd {

class DialogWindow;
class ResourceModule;

// A window that shows a running command's output as it comes, as a console
// does; the gui host has one. The runner's command watcher drives it from
// inside the command interpreter's wait for the child.
class ChildConsole {
 public:
  virtual ~ChildConsole() = default;
  // Opens the window, captioned with the UTF-8 `command`.
  virtual void Open(std::string_view command) = 0;
  // Shows what the command wrote (standard output and error alike).
  virtual void Show(std::string_view bytes) = 0;
  // Where the host's own events arrive (-1: nowhere), and handling them;
  // neither ever ends the run, whatever happens to the display.
  virtual int EventDescriptor() const { return -1; }
  virtual void ProcessEvents() {}
  // True once the user closed the window (its close box, Esc, Alt+F4): what
  // runs in it is to be ended, as closing a console ends it.
  virtual bool CloseRequested() const { return false; }
  // The command has ended: the window goes away.
  virtual void Close() = 0;
};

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
  virtual void ChildStarting() {}
  virtual void ChildEnded() {}

  // Where a command's output is shown while it runs, or null: it then goes
  // only to the installer's standard streams.
  virtual ChildConsole* CommandConsole() { return nullptr; }

  // The run has ended; `status` is what the process will exit with. A host may
  // warn (answer lines left over) or change it.
  virtual void RunEnded(int& status) { (void)status; }
};

// A member of the transcript's end record beyond status, reason and cause:
// null, a number, or UTF-8 text.
struct RecordField {
  std::string name;
  std::variant<std::nullptr_t, long long, std::string> value;
};
using RecordFields = std::vector<RecordField>;

// Why a host could not start: for the user, the exit status and the
// transcript's end record.
struct HostStartError {
  HostStartError() = default;
  HostStartError(std::string message_, int status_, std::string reason_ = {}, RecordFields fields_ = {})
      : message(std::move(message_)), status(status_), reason(std::move(reason_)), fields(std::move(fields_)) {}

  std::string message;
  int status = 2;
  // Set when the failure is the run's own end (a bad answer file), which
  // then goes to the transcript; empty for no host at all.
  std::string reason;
  RecordFields fields;
  // Set when the host is there but broken (a library of its own missing):
  // said even where the host was only tried, since the user expected it.
  bool broken = false;
};

// One row of the host table. A host named by LVRD_UI is created whatever
// its row says; without one the rows are tried in the table's order, and
// the first that can run here and starts is the run's host.
struct HostEntry {
  const char* name;
  // SDL-style: returns null (and says why) when the host cannot run. The
  // resources are the program's, for a host that reads them as it starts
  // (the answer file names their dialogs; the window shows their icon).
  std::unique_ptr<Host> (*create)(const ResourceModule& resources, HostStartError& error);
  // What the host needs is here: an answer file, a display, a terminal.
  bool (*runs_here)();
  // It runs here but did not start: true tries the next row (a display
  // that does not open), false ends the run with its error (a bad answer
  // file is never papered over by another host).
  bool falls_through;
  // How a message names it to the user, when not by `name`.
  const char* description = nullptr;
};

// Thrown by a host (or by whatever connects the system to the run) that must
// end the run at once: an answer file that does not match, a terminal or
// display that vanished, a signal. A host throws it out of RunModal, never
// from inside a toolkit's callback: user actions into the program catch
// what the program throws and DoModal throws it again once RunModal has
// returned. The runner lets every dialog unwind and exits with `status`;
// `reason` and `fields` go to the transcript's end record and `message`,
// when not empty, to standard error.
struct RunAborted {
  int status;
  std::string reason;
  RecordFields fields;
  std::string message;
};

// How a signal sent to the installer ends the run, wherever it arrives (at a
// dialog of any host, or while a command runs): a hang-up is the host lost,
// SIGTERM and SIGINT an interruption, and the status is 128 + the signal.
inline RunAborted SignalEnd(int signal_number, std::string message = {}) {
  return RunAborted{128 + signal_number, signal_number == SIGHUP ? "host_lost" : "interrupted", {},
                    std::move(message)};
}

}  // namespace lvrd
