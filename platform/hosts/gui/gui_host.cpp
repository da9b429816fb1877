// The gui host: display, modal loops, placement; see gui_host.h for what is
// and is not implemented.
#include "platform/hosts/gui/gui_host.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>

#include "platform/hosts/gui/gui_desktop.h"
#include "platform/hosts/gui/gui_dialog_view.h"
#include "platform/hosts/gui/gui_display.h"
#include "platform/hosts/gui/gui_input_method.h"
#include "platform/window/dialog_window.h"

namespace lvrd {

namespace gui {
namespace {

// A signal ends FLTK's wait, unless it came just before the wait began:
// then it is noticed within this many seconds.
constexpr double kSignalLatency = 0.25;

struct GuiWindowData : HostWindowData {
  GuiDialogView* view = nullptr;
  bool centered = false;  // placed in the middle once; the user may move it
  ~GuiWindowData() override { delete view; }
};

GuiDialogView* ViewOf(const DialogWindow& window) {
  auto* data = static_cast<GuiWindowData*>(window.host_data.get());
  return data ? data->view : nullptr;
}

// Dialog keys reach the dialog before the focused control, which would take
// Tab, Enter or Esc for itself; menus keep their own keys. A console's close
// keys reach it beside a modal dialog.
int DispatchEvent(int event, Fl_Window* window) {
  if (!Fl::grab() && HandleConsoleEvent(event, window)) return 1;
  if (event == FL_KEYBOARD && !Fl::grab()) {
    auto* view = dynamic_cast<GuiDialogView*>(window);
    if (view && (!Fl::modal() || Fl::modal() == view) && view->HandleDialogKey()) return 1;
  }
  return Fl::handle_(event, window);
}

// Without a window manager nobody gives a new window the keyboard: take it
// when it is nowhere or on one of our own windows.
void TakeKeyboardFocus(Display* display, Fl_Window& window) {
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot || fl_find(focus)) {
    XSetInputFocus(display, fl_xid(&window), RevertToPointerRoot, CurrentTime);
    XFlush(display);
  }
}

void Place(GuiDialogView& view, DialogWindow& window) {
  const DialogTemplate& dialog = window.Template();
  const DialogUnits& units = view.Font().units;
  if (window.IsCentered()) {
    int x, y, w, h;
    Fl::screen_work_area(x, y, w, h, 0);
    view.position(x + (w - view.w()) / 2, y + (h - view.h()) / 2);
    return;
  }
  int origin_x = 0, origin_y = 0;
  if (DialogWindow* owner = window.Owner()) {
    if (GuiDialogView* owner_view = ViewOf(*owner)) {
      origin_x = owner_view->x();
      origin_y = owner_view->y();
    }
  }
  view.position(origin_x + units.X(dialog.x), origin_y + units.Y(dialog.y));
}

}  // namespace

GuiHost::GuiHost(Display* display, const IconResource* program_icon) : display_(display), dpi_(ScreenDpi(display)), console_(dpi_) {
  WatchDisplay(display_);
  OpenDisplayWithoutInputMethod(display_);
  RegisterJapaneseFonts();
  if (program_icon) UseProgramIcon(*program_icon);
  Fl::visible_focus(1);
  Fl::event_dispatch(DispatchEvent);
  Fl::add_check(CloseMenuWhenEnding, this);
  // Without a session bus no reader can ask, and nothing of it runs.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) accessibility_ = Accessibility::AskIfWanted();
  if (accessibility_) {
    console_.WakeAlsoFor([this] { return accessibility_ ? accessibility_->Descriptors() : std::vector<int>(); });
    console_.WatchShown([this](bool shown) {
      if (accessibility_) accessibility_->ConsoleShown(console_, shown);
    });
  }
}

GuiHost::~GuiHost() {
  accessibility_.reset();
  Fl::remove_check(CloseMenuWhenEnding, this);
  Fl::event_dispatch(nullptr);
}

// Only once FLTK's loop has returned: an exception must not unwind through
// it and the X callbacks under it.
void GuiHost::EndRunWithoutDisplay() {
  ThrowRunAborted(RunAborted{2, "host_lost", {}, "the X display went away"});
}

void GuiHost::CloseMenuWhenEnding(void* host) {
  if ((!DisplayLost() && !static_cast<GuiHost*>(host)->signals_.Pending()) || !Fl::grab()) return;
  Fl::e_keysym = FL_Escape;
  Fl::handle(FL_KEYBOARD, Fl::grab());
}

std::unique_ptr<Host> GuiHost::Create(const char* name, const IconResource* program_icon, HostStartError& error) {
  // Boxes for every character would be no dialog: another host shows it.
  if (std::string why = ChooseJapaneseFonts(); !why.empty()) {
    error = {"LVRD_UI=gui: " + why, 2};
    error.broken = true;
    return nullptr;
  }
  std::string previous_locale = PrepareInputLocale();
  Display* display = XOpenDisplay(name);
  if (!display) {
    RestoreInputLocale(previous_locale);
    error = {std::string("LVRD_UI=gui: cannot open the X display \"") + name + "\"", 2};
    return nullptr;
  }
  return std::make_unique<GuiHost>(display, program_icon);
}

void GuiHost::RunModal(DialogWindow& window) {
  if (DisplayLost()) EndRunWithoutDisplay();
  if (int signal_number = signals_.Take()) ThrowRunAborted(SignalEnd(signal_number));
  auto data = std::make_unique<GuiWindowData>();
  data->view = new GuiDialogView(window, FontForTemplate(window.Template(), dpi_));
  GuiDialogView& view = *data->view;
  window.host_data = std::move(data);
  Place(view, window);
  static_cast<GuiWindowData*>(window.host_data.get())->centered = window.IsCentered();

  view.set_modal();
  ShowOnDesktop(view, WindowKind::Dialog, view.CanMinimize());
  if (!window.IsIconic()) {
    // As FLTK's wait_for_expose, which would wait for ever without a
    // display; the drawing that follows the expose is done here, not left to
    // the next wait.
    while (view.shown() && !view.Drawn() && !DisplayLost() && !signals_.Pending()) {
      Fl::wait(kSignalLatency);
      Fl::flush();
    }
    TakeKeyboardFocus(display_, view);
  }
  view.ApplyFocus();
  view.Refresh();
  if (accessibility_) accessibility_->Opened(view);
  while (view.shown() && !window.HasEnded() && !DisplayLost() && !signals_.Pending()) Fl::wait(kSignalLatency);
  bool lost = !window.HasEnded() && DisplayLost();
  int signal_number = window.HasEnded() || lost ? 0 : signals_.Take();

  if (accessibility_) accessibility_->Closed(view);
  view.Close();
  window.host_data.reset();
  // The keyboard goes back to the window below, as it would under a window
  // manager.
  if (DialogWindow* owner = window.Owner()) {
    GuiDialogView* owner_view = ViewOf(*owner);
    if (owner_view && owner_view->shown() && owner->IsVisible() && !owner->IsIconic())
      TakeKeyboardFocus(display_, *owner_view);
  }
  Fl::flush();
  if (lost) EndRunWithoutDisplay();
  if (signal_number) ThrowRunAborted(SignalEnd(signal_number));
}

void GuiHost::WindowChanged(DialogWindow& window) {
  // Called before RunModal too, while OnInitDialog sets texts and centres.
  GuiDialogView* view = ViewOf(window);
  if (!view) return;
  if (!window.IsVisible()) {
    // The dialog has ended: it leaves the screen now, not when its loop ends.
    view->Close();
    Fl::flush();
    return;
  }
  auto* data = static_cast<GuiWindowData*>(window.host_data.get());
  if (window.IsCentered() && !data->centered) {
    data->centered = true;
    Place(*view, window);
  }
  view->Refresh();
}

void GuiHost::SystemCommand(DialogWindow& window, UINT command) {
  GuiDialogView* view = ViewOf(window);
  if (view && command == SC_MOVE) view->StartKeyboardMove();
}

RECT GuiHost::ClientRect(const DialogWindow& window) const {
  if (GuiDialogView* view = ViewOf(window)) return RECT{0, 0, view->w(), view->h()};
  DialogFont font = FontForTemplate(window.Template(), dpi_);
  return RECT{0, 0, font.units.X(window.Template().cx), font.units.Y(window.Template().cy)};
}

}  // namespace gui
}  // namespace lvrd
