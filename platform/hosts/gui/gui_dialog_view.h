// GuiDialogView: the FLTK window that shows one dialog of the program.
//
// Implements: every control of the templates (push buttons with the default
// one framed, left-aligned statics with their own line breaks, icon statics,
// the single-line edit scrolling sideways, read-only multi-line boxes that
// wrap), the dialog keys (Tab and Shift+Tab in template order, Enter, Esc,
// F1, Alt+Space, Shift+F10 and the Menu key, Alt+F4), the system menu (also
// on a right click on the background, or any click while minimised), a
// keyboard move for SC_MOVE, minimise and restore by the window manager, its
// full screen refused, WM_PAINT after FLTK has drawn.
// Does not implement: access keys in dialog texts, mouse moving or sizing of
// the frame, a caret in read-only boxes.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <string>
#include <vector>

#include "platform/hosts/gui/gui_dialog.h"
#include "platform/hosts/gui/gui_fonts.h"

class Fl_Widget;

namespace lvrd::gui {

class GuiDialogView : public Fl_Double_Window {
 public:
  GuiDialogView(Dialog& dialog, const DialogFont& font);

  Dialog& Window() { return dialog_; }
  const DialogFont& Font() const { return font_; }

  // Reads the dialog again: texts, focus, minimised state.
  void Refresh();
  // Gives FLTK's focus to the dialog's focused control.
  void ApplyFocus();
  // Takes the focus FLTK has (after a click) into the dialog.
  void SyncFocus();
  // True for the push button that Enter presses now.
  bool IsEnterButton(int id) const;

  // A key that belongs to the dialog rather than to a control. Returns true
  // when it was used.
  bool HandleDialogKey();
  // Pops the system menu up at x, y (window coordinates) and sends the pick.
  void ShowSystemMenu(int x, int y);
  // Starts moving the window with the arrow keys (SC_MOVE).
  void StartKeyboardMove();
  // The host takes the window down; map and unmap events are ours from now.
  void Close();
  // Whether the system menu is open, and which of its items (counted
  // without separators) is highlighted, or -1.
  bool MenuOpen() const { return menu_open_; }
  int MenuHighlight() const { return menu_highlight_; }
  void MenuDrawn(int item, bool highlighted);
  // Whether the system menu offers Minimize, and with it the manager.
  bool CanMinimize() const;
  // Whether the system menu shows `item` grayed now.
  bool MenuItemGrayed(const DialogMenuItem& item) const;
  // The widget that shows control `index`, or null.
  Fl_Widget* ControlWidget(int index) const {
    return index >= 0 && index < static_cast<int>(widgets_.size()) ? widgets_[index] : nullptr;
  }

  // True once the window has been drawn on the screen.
  bool Drawn() const { return drawn_; }

  int handle(int event) override;
  void draw() override;

 private:
  void BuildControls();
  bool HandleMoveKey(int key);

  Dialog& dialog_;
  DialogFont font_;
  std::string caption_;
  std::vector<Fl_Widget*> widgets_;  // by control index; null for none
  bool closing_ = false;
  bool iconified_ = false;  // what was last asked of the window manager
  bool moving_ = false;
  bool drawn_ = false;
  bool menu_open_ = false;
  int menu_highlight_ = -1;
  int move_origin_x_ = 0, move_origin_y_ = 0;
};

}  // namespace lvrd::gui
