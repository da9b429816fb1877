// The module's side of one shown dialog: what the gui code reads of the
// program's window and the user actions it calls, over the window's handle
// and the program's table (gui_module_abi.h). The template's layout is read
// once; texts, focus and state are read when asked, since the program
// changes them while the dialog is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/gui/gui_module_abi.h"
#include "platform/window/resources.h"

namespace lvrd::gui {

// An icon picture, as the module keeps it.
struct IconPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// An icon's pictures, largest first.
struct Icon {
  std::vector<IconPicture> images;
  // The picture of exactly that size, else the first; null for none.
  const IconPicture* ImageFor(int size) const;
  static Icon From(const lvrd_gui_icon& icon);
};

struct DialogControl {
  int control_class;  // LVRD_GUI_BUTTON...
  int id;
  int x, y, cx, cy;  // dialog units
  std::uint32_t style;
  int icon_id;

  bool IsButton() const { return control_class == LVRD_GUI_BUTTON; }
  bool IsStatic() const { return control_class == LVRD_GUI_STATIC; }
  bool IsEdit() const { return control_class == LVRD_GUI_EDIT; }
  bool IsTabStop() const { return (style & WS_TABSTOP) != 0; }
  bool IsIcon() const { return IsStatic() && (style & 0x1F) == SS_ICON; }
  bool IsMultiLine() const { return (style & ES_MULTILINE) != 0; }
};

struct DialogLayout {
  int id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::u16string font;
  int point_size = 0;
  std::vector<DialogControl> controls;
};

struct DialogMenuItem {
  unsigned flags;
  unsigned id;
  std::string text;  // CP932; '&' marks the access key
  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
};

class Dialog {
 public:
  Dialog(const lvrd_gui_program& program, lvrd_gui_window* handle);

  lvrd_gui_window* Handle() const { return handle_; }
  const lvrd_gui_program& Program() const { return program_; }

  const DialogLayout& Template() const { return layout_; }
  const std::vector<DialogControl>& Controls() const { return layout_.controls; }
  std::string ControlText(int index) const;  // CP932
  std::string CaptionUtf8() const;
  lvrd_gui_window* Owner() const { return program_.owner(handle_); }

  int FocusIndex() const { return program_.focus_index(handle_); }
  int EnterButtonId() const { return program_.enter_button_id(handle_); }
  bool IsIconic() const { return (State() & LVRD_GUI_ICONIC) != 0; }
  bool IsVisible() const { return (State() & LVRD_GUI_VISIBLE) != 0; }
  bool IsCentered() const { return (State() & LVRD_GUI_CENTERED) != 0; }
  bool HasEnded() const { return (State() & LVRD_GUI_ENDED) != 0; }
  std::vector<DialogMenuItem> SystemMenu() const;
  // The icon of the program's resources, or none (no pictures).
  Icon FindIcon(int icon_id) const;

  void PushButton(int id) { program_.push_button(handle_, id); }
  void PressEnter() { program_.press_enter(handle_); }
  void PressEscape() { program_.press_escape(handle_); }
  void PressCloseBox() { program_.press_close_box(handle_); }
  void ChooseSystemCommand(unsigned command) { program_.choose_system_command(handle_, command); }
  void TypeText(int id, const std::string& cp932) { program_.type_text(handle_, id, cp932.data(), cp932.size()); }
  void RequestHelp() { program_.request_help(handle_); }
  void SetFocusIndex(int index) { program_.set_focus_index(handle_, index); }
  void MoveFocus(bool backwards) { program_.move_focus(handle_, backwards ? 1 : 0); }
  void Paint(const lvrd_gui_painter& painter) { program_.paint(handle_, &painter); }

 private:
  unsigned State() const { return program_.state(handle_); }

  const lvrd_gui_program& program_;
  lvrd_gui_window* handle_;
  DialogLayout layout_;
};

// A string handed to a lvrd_gui_take_text callback, kept.
void KeepText(void* string, const char* bytes, size_t length);
// An icon handed to a lvrd_gui_take_icon callback, kept.
void KeepIcon(void* icon, const lvrd_gui_icon* given);

}  // namespace lvrd::gui
