// What the gui module and its accessibility module say to each other.
//
// The accessibility module (ATK objects bridged to the AT-SPI bus) is loaded
// only when a screen reader wants it, so the window costs nothing otherwise.
// The two meet through this header alone: the gui side implements
// AccessibleDialog for each shown dialog, the module answers through a table
// of plain functions. Nothing crosses but pointers, ints and UTF-8 strings,
// so the module needs no C++ runtime of its own.
#pragma once

namespace lvrd::gui {

enum class AccessibleKind { Label, Icon, Button, LineEdit, ReadOnlyText };

// One shown dialog as a screen reader sees it. Strings are UTF-8 and valid
// until the next call on the same object. Offsets are in bytes; the module
// turns them into characters. Actions that run the program (a press, a menu
// pick) are queued and run from the window's loop, so the reader's call is
// answered at once. Only the top dialog acts, as only it takes keys and
// clicks: the controls of one under it are disabled and refuse.
class AccessibleDialog {
 public:
  virtual const char* Caption() = 0;
  virtual bool IsActive() = 0;  // the dialog on top, which takes the keys
  virtual bool IsShown() = 0;   // on the screen: not ended, not taken down
  virtual bool IsTop() = 0;     // shown and modal on top of the others
  virtual void Extents(int& x, int& y, int& w, int& h) = 0;  // on the screen

  virtual int ControlCount() = 0;
  virtual AccessibleKind Kind(int index) = 0;
  virtual const char* Text(int index) = 0;
  virtual void ControlExtents(int index, int& x, int& y, int& w, int& h) = 0;
  virtual int FocusIndex() = 0;  // -1 when no control has it
  virtual bool IsFocusable(int index) = 0;
  virtual bool IsDefault(int index) = 0;  // the button Enter presses now
  virtual bool GrabFocus(int index) = 0;
  virtual bool Press(int index) = 0;  // false when refused

  // The edit box: caret, selection (start == end when none), new text.
  virtual int Caret(int index) = 0;
  virtual void Selection(int index, int& start, int& end) = 0;
  virtual void SetSelection(int index, int start, int end) = 0;  // caret at end
  virtual void SetText(int index, const char* utf8) = 0;

  // The system menu.
  virtual int MenuCount() = 0;
  virtual const char* MenuText(int item) = 0;  // without the access-key mark
  virtual bool MenuEnabled(int item) = 0;  // and the dialog on top
  virtual bool ChooseMenu(int item) = 0;   // false when refused
  virtual bool MenuOpen() = 0;
  virtual int MenuHighlight() = 0;  // the item the menu's keys are on, or -1

 protected:
  ~AccessibleDialog() = default;
};

// The console of a command running, as a screen reader sees it: a window
// with a terminal that holds what the command wrote so far (UTF-8, valid
// until the next call), active while it is up.
class AccessibleConsole {
 public:
  virtual const char* Caption() = 0;
  virtual const char* Text() = 0;
  virtual void Extents(int& x, int& y, int& w, int& h) = 0;

 protected:
  ~AccessibleConsole() = default;
};

// What the window's loop waits for on the module's behalf besides X events.
struct AccessibilityWake {
  enum { kMaxFds = 32 };
  int count;
  int fds[kMaxFds];
  bool read[kMaxFds];
  bool write[kMaxFds];
  int timeout_ms;  // -1: no timeout
};

// A key the window received, before anything of the program sees it.
struct AccessibleKey {
  bool press;         // false: released
  unsigned state;     // X modifier mask
  unsigned keysym;    // with the modifiers applied
  unsigned keycode;
  unsigned time;      // X server time, milliseconds
  const char* text;   // the character typed, or the key's name
};

struct AccessibilityCalls {
  // A dialog was shown (it is on top now), or is going away.
  void (*opened)(AccessibleDialog* dialog);
  void (*closed)(AccessibleDialog* dialog);
  // Called each time round the window's loop: reports what changed in the
  // shown dialogs (texts, focus, caret), serves the bus without blocking and
  // says what to wait for next.
  void (*iterate)(AccessibilityWake* wake);
  // Offers `key` to the reader first, waiting for its answer: true when the
  // reader took it (its own command), and then nothing else may see it.
  bool (*key)(const AccessibleKey* key);
  // A command's console came up (it takes the keys over the dialogs), or
  // went away.
  void (*console_opened)(AccessibleConsole* console);
  void (*console_closed)(AccessibleConsole* console);
};

// The module's file, next to the gui module, and its one entry point: fills
// `calls` and joins the accessibility bus as `program`; false (and why, in
// `error` of `error_size`) when it cannot.
inline constexpr char kAccessibilityModuleName[] = "lvrd_install_a11y.so";
inline constexpr char kAccessibilityModuleEntry[] = "lvrd_a11y_module_start";
using AccessibilityModuleEntry = bool (*)(const char* program, AccessibilityCalls* calls, char* error,
                                          int error_size);

}  // namespace lvrd::gui
