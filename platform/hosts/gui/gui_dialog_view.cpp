// One dialog as an FLTK window; see gui_dialog_view.h for what is and is not
// implemented.
#include "platform/hosts/gui/gui_dialog_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Multiline_Output.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

#include "platform/hosts/gui/gui_desktop.h"
#include "platform/hosts/gui/gui_input_method.h"
#include "platform/text/cp932.h"

namespace lvrd::gui {
namespace {

// The system's icon size: the welcome dialog centres a 32-pixel icon.
constexpr int kIconSize = 32;
constexpr int kMoveStep = 8;

void DrawControlText(const std::vector<std::string>& lines, int x, int y, int height) {
  int line_height = fl_height();
  int baseline = y + line_height - fl_descent();
  for (const std::string& line : lines) {
    if (baseline - line_height >= y + height) break;
    fl_draw(line.c_str(), static_cast<int>(line.size()), x, baseline);
    baseline += line_height;
  }
}

std::vector<std::string> Break(const std::string& utf8, int width) {
  return BreakLines(utf8, width, [](std::string_view text) {
    return fl_width(text.data(), static_cast<int>(text.size()));
  });
}

// A push button; the one Enter would press wears a black frame.
class DialogButton : public Fl_Button {
 public:
  DialogButton(GuiDialogView& view, int id, int x, int y, int w, int h)
      : Fl_Button(x, y, w, h), view_(view), id_(id) {
    callback(&DialogButton::Pressed, this);
  }

  int handle(int event) override {
    // Enter on a focused button presses that button, not the default one.
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      view_.SyncFocus();
      view_.Window().PushButton(id_);
      return 1;
    }
    if (event == FL_FOCUS || event == FL_UNFOCUS) view_.redraw();
    return Fl_Button::handle(event);
  }

  void draw() override {
    int x0 = x(), y0 = y(), w0 = w(), h0 = h();
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x0, y0, w0, h0);
    if (view_.IsEnterButton(id_)) {
      fl_color(FL_BLACK);
      fl_rect(x0, y0, w0, h0);
      ++x0, ++y0, w0 -= 2, h0 -= 2;
    }
    draw_box(value() ? FL_DOWN_BOX : FL_UP_BOX, x0, y0, w0, h0, color());
    int shift = value() ? 1 : 0;
    draw_label(x0 + shift, y0 + shift, w0, h0);
    if (Fl::focus() == this) draw_focus(FL_UP_BOX, x0 + 2, y0 + 2, w0 - 4, h0 - 4);
  }

 private:
  static void Pressed(Fl_Widget*, void* self) {
    auto* button = static_cast<DialogButton*>(self);
    button->view_.SyncFocus();
    button->view_.Window().PushButton(button->id_);
  }

  GuiDialogView& view_;
  int id_;
};

// A left-aligned static: the template's line breaks and indentation kept,
// long lines broken between Japanese characters.
class StaticText : public Fl_Widget {
 public:
  StaticText(GuiDialogView& view, int index, int x, int y, int w, int h)
      : Fl_Widget(x, y, w, h), view_(view), index_(index) {}

  void draw() override {
    std::string text = view_.Window().ControlText(index_);
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x(), y(), w(), h());
    fl_font(view_.Font().face, view_.Font().size);
    fl_color(FL_FOREGROUND_COLOR);
    DrawControlText(Break(text::Cp932ToUtf8(text), w()), x(), y(), h());
    fl_pop_clip();
  }

 private:
  GuiDialogView& view_;
  int index_;
};

// The icon at the system's icon size for the screen's resolution.
class IconStatic : public Fl_Widget {
 public:
  IconStatic(Icon icon, int x, int y, int size) : Fl_Widget(x, y, size, size), icon_(std::move(icon)) {}
  void draw() override {
    if (const IconPicture* image = icon_.ImageFor(kIconSize)) DrawIconImage(*image, x(), y(), w());
  }

 private:
  Icon icon_;
};

// The single-line edit: FLTK scrolls it sideways; every change goes to the
// dialog at once, so a button pressed next sees it.
class LineEdit : public Fl_Input {
 public:
  LineEdit(GuiDialogView& view, int id, int x, int y, int w, int h)
      : Fl_Input(x, y, w, h), view_(view), id_(id) {
    when(FL_WHEN_CHANGED);
    callback(&LineEdit::Changed, this);
  }

  int handle(int event) override {
    if (event == FL_FOCUS) OpenInputMethod(view_);
    return Fl_Input::handle(event);
  }

 private:
  static void Changed(Fl_Widget*, void* self) {
    auto* edit = static_cast<LineEdit*>(self);
    edit->view_.Window().TypeText(edit->id_, text::Utf8ToCp932(edit->value()));
  }

  GuiDialogView& view_;
  int id_;
};

// A read-only box: FLTK wraps only at spaces, so the lines are broken here
// and shown with their breaks. FLTK puts the first line against the frame;
// the text keeps a margin inside it, less at the top and bottom when the
// lines would not all fit.
class MessageBox : public Fl_Multiline_Output {
 public:
  static constexpr int kMarginX = 2, kMarginY = 3;

  MessageBox(int x, int y, int w, int h) : Fl_Multiline_Output(x, y, w, h) { wrap(1); }

  void draw() override {
    Fl_Boxtype frame = box();
    if (damage() & FL_DAMAGE_ALL) draw_box(frame, color());
    fl_font(textfont(), textsize());
    int inner = h() - Fl::box_dh(frame);
    int lines = 1 + static_cast<int>(std::count(text_shown_.begin(), text_shown_.end(), '\n'));
    int margin_y = std::clamp((inner - lines * fl_height()) / 2, 0, kMarginY);
    drawtext(x() + Fl::box_dx(frame) + kMarginX, y() + Fl::box_dy(frame) + margin_y,
             w() - Fl::box_dw(frame) - 2 * kMarginX, inner - 2 * margin_y);
  }

  void SetText(const std::string& utf8) {
    if (utf8 == text_ && value()) return;
    text_ = utf8;
    fl_font(textfont(), textsize());
    // The box's frame and FLTK's margins take some of the width.
    int width = w() - Fl::box_dw(box()) - 2 * kMarginX - 6;
    std::string shown;
    for (const std::string& line : Break(utf8, width)) {
      if (!shown.empty()) shown += '\n';
      shown += line;
    }
    text_shown_ = shown;
    value(shown.c_str());
  }

 private:
  std::string text_;
  std::string text_shown_;
};

// WM_PAINT's surface: the window being drawn.
void EraseBackground(void* view) {
  fl_color(FL_BACKGROUND_COLOR);
  fl_rectf(0, 0, static_cast<GuiDialogView*>(view)->w(), static_cast<GuiDialogView*>(view)->h());
}

void DrawPaintedIcon(void*, int x, int y, const lvrd_gui_icon* given) {
  if (!given) return;
  Icon icon = Icon::From(*given);
  // The program places it by the unscaled system metric.
  if (const IconPicture* image = icon.ImageFor(kIconSize)) DrawIconImage(*image, x, y, kIconSize);
}

void WindowCallback(Fl_Widget* widget, void*) {
  auto* view = static_cast<GuiDialogView*>(widget);
  // The window goes away only when the program ends the dialog.
  if (Fl::event() == FL_CLOSE)
    view->Window().PressCloseBox();
  else if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
    view->Window().PressEscape();
}

// The open system menu's labels: FLTK tells no one which item is
// highlighted, but draws it in the contrasting colour, through this label
// type, whenever the highlight moves.
GuiDialogView* menu_view = nullptr;
const std::vector<std::string>* menu_labels = nullptr;
constexpr Fl_Labeltype kMenuLabel = FL_FREE_LABELTYPE;

void WakeLoop(void*) {}

void DrawMenuLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
  fl_font(label->font, label->size);
  fl_color(label->color);
  fl_draw(label->value, x, y, w, h, align, label->image);
  if (!menu_view || !menu_labels) return;
  for (size_t i = 0; i < menu_labels->size(); ++i) {
    if ((*menu_labels)[i].c_str() != label->value) continue;
    bool highlighted = label->color != FL_FOREGROUND_COLOR && label->color != fl_inactive(FL_FOREGROUND_COLOR);
    menu_view->MenuDrawn(static_cast<int>(i), highlighted);
    return;
  }
}

void MeasureMenuLabel(const Fl_Label* label, int& w, int& h) {
  fl_font(label->font, label->size);
  fl_measure(label->value, w, h);
}

}  // namespace

void GuiDialogView::MenuDrawn(int item, bool highlighted) {
  int now = highlighted ? item : (menu_highlight_ == item ? -1 : menu_highlight_);
  if (now == menu_highlight_) return;
  menu_highlight_ = now;
  // The loop may be about to wait: its checks are to see the change.
  Fl::add_timeout(0.0, WakeLoop);
}

GuiDialogView::GuiDialogView(Dialog& dialog, const DialogFont& font)
    : Fl_Double_Window(font.units.X(dialog.Template().cx), font.units.Y(dialog.Template().cy)),
      dialog_(dialog),
      font_(font),
      caption_(dialog.CaptionUtf8()) {
  label(caption_.c_str());
  xclass("lvrd_install");
  resizable(nullptr);
  callback(WindowCallback);
  BuildControls();
  end();
}

void GuiDialogView::BuildControls() {
  const DialogUnits& units = font_.units;
  const std::vector<DialogControl>& controls = dialog_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& control = controls[i];
    int x = units.X(control.x), y = units.Y(control.y);
    int w = units.X(control.cx), h = units.Y(control.cy);
    Fl_Widget* widget = nullptr;
    switch (control.control_class) {
      case LVRD_GUI_BUTTON: {
        auto* button = new DialogButton(*this, control.id, x, y, w, h);
        widget = button;
        break;
      }
      case LVRD_GUI_STATIC:
        if (control.IsIcon()) {
          widget = new IconStatic(dialog_.FindIcon(control.icon_id), x, y, font_.icon_size);
        } else {
          widget = new StaticText(*this, static_cast<int>(i), x, y, w, h);
        }
        break;
      default:
        if (control.IsMultiLine()) {
          auto* box = new MessageBox(x, y, w, h);
          box->textfont(font_.face);
          box->textsize(font_.size);
          widget = box;
        } else {
          auto* edit = new LineEdit(*this, control.id, x, y, w, h);
          edit->textfont(font_.face);
          edit->textsize(font_.size);
          widget = edit;
        }
        if (!control.IsTabStop()) widget->clear_visible_focus();
        break;
    }
    widget->labelfont(font_.face);
    widget->labelsize(font_.size);
    widgets_.push_back(widget);
  }
  Refresh();
}

void GuiDialogView::Refresh() {
  const std::vector<DialogControl>& controls = dialog_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& control = controls[i];
    Fl_Widget* widget = widgets_[i];
    std::string cp932 = dialog_.ControlText(static_cast<int>(i));
    std::string utf8 = text::Cp932ToUtf8(cp932);
    if (control.IsButton()) {
      widget->copy_label(utf8.c_str());
    } else if (control.IsEdit() && control.IsMultiLine()) {
      static_cast<MessageBox*>(widget)->SetText(utf8);
    } else if (control.IsEdit()) {
      auto* edit = static_cast<LineEdit*>(widget);
      // Leave the user's caret alone when the text is what they typed.
      if (text::Utf8ToCp932(edit->value()) != cp932) edit->value(utf8.c_str());
    }
  }
  if (dialog_.IsIconic() != iconified_ && shown()) {
    iconified_ = dialog_.IsIconic();
    // Without a window manager iconize() changes nothing on the screen, and
    // draw() then shows what the program paints while minimised.
    if (iconified_)
      iconize();
    else
      show();
  }
  redraw();
}

void GuiDialogView::ApplyFocus() {
  int index = dialog_.FocusIndex();
  if (index >= 0 && index < static_cast<int>(widgets_.size()) && widgets_[index])
    widgets_[index]->take_focus();
  redraw();
}

void GuiDialogView::SyncFocus() {
  Fl_Widget* focus = Fl::focus();
  for (size_t i = 0; i < widgets_.size(); ++i) {
    if (widgets_[i] == focus && dialog_.FocusIndex() != static_cast<int>(i)) {
      dialog_.SetFocusIndex(static_cast<int>(i));
      redraw();
    }
  }
}

bool GuiDialogView::IsEnterButton(int id) const { return dialog_.EnterButtonId() == id; }

bool GuiDialogView::HandleDialogKey() {
  int key = Fl::event_key();
  int state = Fl::event_state();
  bool alt = (state & FL_ALT) != 0;
  bool ctrl = (state & (FL_CTRL | FL_META)) != 0;
  if (moving_) return HandleMoveKey(key);
  if (key == FL_Tab && !alt && !ctrl) {
    SyncFocus();
    dialog_.MoveFocus((state & FL_SHIFT) != 0);
    ApplyFocus();
    return true;
  }
  if ((key == FL_Enter || key == FL_KP_Enter) && !alt) {
    SyncFocus();
    dialog_.PressEnter();
    return true;
  }
  if (key == FL_Escape) {
    dialog_.PressEscape();
    return true;
  }
  if (key == FL_F + 1) {
    dialog_.RequestHelp();
    return true;
  }
  // Alt+Space, and where a window manager keeps that for its own menu,
  // Shift+F10 or the Menu key: the system menu at the top-left corner.
  bool shift = (state & FL_SHIFT) != 0;
  if ((alt && key == ' ') || (shift && !alt && !ctrl && key == FL_F + 10) || key == FL_Menu) {
    ShowSystemMenu(0, 0);
    return true;
  }
  if (alt && key == FL_F + 4) {
    dialog_.PressCloseBox();
    return true;
  }
  return false;
}

void GuiDialogView::ShowSystemMenu(int x, int y) {
  const std::vector<DialogMenuItem> source = dialog_.SystemMenu();
  std::vector<std::string> labels;
  std::vector<UINT> ids;
  for (const DialogMenuItem& item : source) {
    if (item.IsSeparator()) continue;
    labels.push_back(text::Cp932ToUtf8(item.text));
    ids.push_back(item.id);
  }
  if (labels.empty()) return;
  std::vector<Fl_Menu_Item> items;
  size_t label = 0;
  for (const DialogMenuItem& item : source) {
    if (item.IsSeparator()) {
      if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
      continue;
    }
    Fl_Menu_Item entry;
    std::memset(&entry, 0, sizeof entry);
    entry.text = labels[label++].c_str();
    entry.labeltype_ = kMenuLabel;
    if (MenuItemGrayed(item)) entry.flags |= FL_MENU_INACTIVE;
    entry.labelfont_ = font_.face;
    entry.labelsize_ = font_.size;
    entry.labelcolor_ = FL_FOREGROUND_COLOR;
    items.push_back(entry);
  }
  Fl_Menu_Item end;
  std::memset(&end, 0, sizeof end);
  items.push_back(end);
  Fl::set_labeltype(kMenuLabel, DrawMenuLabel, MeasureMenuLabel);
  menu_view = this;
  menu_labels = &labels;
  menu_open_ = true;
  menu_highlight_ = -1;
  const Fl_Menu_Item* picked = items[0].popup(x, y);
  menu_view = nullptr;
  menu_labels = nullptr;
  menu_open_ = false;
  menu_highlight_ = -1;
  if (picked && picked->text) dialog_.ChooseSystemCommand(ids[picked - items.data()]);
}

void GuiDialogView::StartKeyboardMove() {
  moving_ = true;
  move_origin_x_ = x();
  move_origin_y_ = y();
  cursor(FL_CURSOR_MOVE);
}

bool GuiDialogView::HandleMoveKey(int key) {
  switch (key) {
    case FL_Left:
      position(x() - kMoveStep, y());
      return true;
    case FL_Right:
      position(x() + kMoveStep, y());
      return true;
    case FL_Up:
      position(x(), y() - kMoveStep);
      return true;
    case FL_Down:
      position(x(), y() + kMoveStep);
      return true;
    case FL_Escape:
      position(move_origin_x_, move_origin_y_);
      [[fallthrough]];
    case FL_Enter:
    case FL_KP_Enter:
      moving_ = false;
      cursor(FL_CURSOR_DEFAULT);
      return true;
    default:
      // Any other key is swallowed while moving, as the system does.
      return true;
  }
}

bool GuiDialogView::MenuItemGrayed(const DialogMenuItem& item) const {
  // As the system does: Restore only while minimised, Minimize only while not.
  UINT command = item.id & 0xFFF0;
  return (item.flags & MF_GRAYED) != 0 || (command == SC_RESTORE && !dialog_.IsIconic()) ||
         (command == SC_MINIMIZE && dialog_.IsIconic());
}

bool GuiDialogView::CanMinimize() const {
  for (const DialogMenuItem& item : dialog_.SystemMenu())
    if (!item.IsSeparator() && (item.id & 0xFFF0) == SC_MINIMIZE) return true;
  return false;
}

void GuiDialogView::Close() {
  closing_ = true;
  hide();
}

int GuiDialogView::handle(int event) {
  switch (event) {
    case FL_HIDE:
      // An unmap while the dialog is up: the window manager minimised it.
      if (!closing_ && shown() && dialog_.IsVisible() && !dialog_.IsIconic()) {
        iconified_ = true;
        dialog_.ChooseSystemCommand(SC_MINIMIZE);
      }
      break;
    case FL_SHOW:
      // A map while minimised: the window manager restored it.
      if (!closing_ && shown() && dialog_.IsIconic() && iconified_) {
        iconified_ = false;
        dialog_.ChooseSystemCommand(SC_RESTORE);
      }
      break;
    case FL_FULLSCREEN:
      // A fixed-size dialog has no full-screen form: when a manager makes it
      // one anyway, it is asked to take that back.
      if (fullscreen_active()) fullscreen_off();
      return 1;
    case FL_PUSH:
      if (moving_) {
        moving_ = false;
        cursor(FL_CURSOR_DEFAULT);
      }
      if (dialog_.IsIconic()) {
        // Minimised, the window is its icon: a click opens its menu.
        ShowSystemMenu(Fl::event_x(), Fl::event_y());
        return 1;
      }
      if (Fl::event_button() == FL_RIGHT_MOUSE) {
        bool on_control = false;
        for (int i = 0; i < children(); ++i) {
          Fl_Widget* c = child(i);
          if (Fl::event_inside(c) && (dynamic_cast<Fl_Button*>(c) || dynamic_cast<Fl_Input_*>(c)))
            on_control = true;
        }
        if (!on_control) {
          ShowSystemMenu(Fl::event_x(), Fl::event_y());
          return 1;
        }
      }
      {
        int used = Fl_Double_Window::handle(event);
        SyncFocus();
        return used;
      }
    default:
      break;
  }
  return Fl_Double_Window::handle(event);
}

void GuiDialogView::draw() {
  drawn_ = true;
  lvrd_gui_painter painter{this, EraseBackground, DrawPaintedIcon};
  if (dialog_.IsIconic()) {
    // Minimised but still mapped (no window manager took it): only what the
    // program paints on its icon.
    EraseBackground(this);
  } else {
    Fl_Double_Window::draw();
  }
  dialog_.Paint(painter);
}

}  // namespace lvrd::gui
