// Drawing dialogs on the terminal with ncursesw: what the tty host shows.
//
// Implements: a dialog as a framed box with its caption in the top edge,
// push buttons as "[ text ]" (reversed when focused, bold when Enter would
// press them), statics wrapped by display width with their line breaks and
// leading spaces, a read-only multi-line box with a border that scrolls, the
// single-line edit scrolling sideways, the icon static as its label, or as coloured cells, a
// minimised dialog as a one-line box at the bottom left (its icon painted by
// the program's own WM_PAINT), the system menu as a popup, a key help line,
// and the notice shown when the terminal is too small.
// Does not implement: 3-D shading, fonts (the terminal has one).
#pragma once

#include <string>
#include <vector>

#include "platform/window/dialog_window.h"
#include "platform/hosts/tty/tty_layout.h"
#include "platform/hosts/tty/tty_line_edit.h"

namespace lvrd::tty {

// What the host keeps for each dialog it shows.
struct TtyWindowData : HostWindowData {
  LineEdit edit;            // the single-line edit box, if any
  std::string edit_cp932;   // the control text `edit` was last loaded from
  bool edit_loaded = false;
  int text_top = 0;         // first line shown in a read-only box
};

TtyWindowData& DataOf(DialogWindow& window);

// Sets up colours once the screen exists, when `wanted` (NO_COLOR unset) and
// the terminal has them; else attributes only: focus reversed, the default
// button bold, the edit field underlined, disabled menu items dim.
void InitColors(bool wanted);
bool UsesColors();

// What frames and lines are drawn with: box-drawing characters in a UTF-8
// locale, the terminal's own line drawing (ACS) elsewhere, ASCII where
// neither is right, e.g. a terminal that gives box characters two cells,
// or a Shift_JIS one, which has no way to switch to the line set.
enum class LineSet { kUnicode, kAcs, kAscii };
LineSet BestLineSet(const std::string& codeset);
void SetLineSet(LineSet set);
LineSet CurrentLineSet();
// The bytes that draw one horizontal line piece in the current set, for
// asking the terminal how far it moved the cursor; empty for ASCII.
std::string LineProbe();

CellSize ScreenSize();

// The frame of `window` on the screen as it is now; a minimised window is a
// one-line box at the bottom left.
CellRect FrameOf(const DialogWindow& window);

// Loads the edit box from the control text when the program changed it.
void SyncEdit(DialogWindow& window);

// The lines of text of a read-only multi-line box, and how many it shows.
std::vector<std::u32string> BoxLines(const DialogWindow& window, int control_index, int* visible);

// Draws the background, and the key help line at the bottom when `help` is
// set. Does not refresh.
void DrawDesktop(bool help);
void DrawWindow(DialogWindow& window);
// The caret for the top window: in its focused edit box, else hidden.
void PlaceCaret(DialogWindow& window);

// Hides the cursor; where the terminal cannot, leaves it at `point`.
void HideCursorAt(CellPoint point);

// What a click at `point` is on: the index of a control of the top window
// (a push button's label, the edit field, any other control's cells), of
// an item of its open system menu, or -1.
int ControlAt(const DialogWindow& window, CellPoint point);
int MenuItemAt(const DialogWindow& window, CellPoint point);
bool InMenu(const DialogWindow& window, CellPoint point);

// The system menu of `window` opened over it, `selected` highlighted.
void DrawSystemMenu(DialogWindow& window, int selected);
// Whether the user may pick menu item `index` now.
bool MenuItemEnabled(const DialogWindow& window, int index);

// Blanks the whole screen in the terminal's own colours, at once.
void ClearToDefaultColors();

// Says the screen is smaller than `needed` and how to go on.
void DrawTooSmallNotice(CellSize needed);

}  // namespace lvrd::tty
