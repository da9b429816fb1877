// The gui host: display, modal loops, placement; see gui_host.h for what is
// and is not implemented.
#include "platform/hosts/gui/gui_host.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>

#include "platform/hosts/gui/gui_desktop.h"
#include "platform/hosts/gui/gui_dialog_view.h"
#include "platform/hosts/gui/gui_display.h"
#include "platform/hosts/gui/gui_input_method.h"

namespace lvrd {

namespace gui {

struct GuiWindowData {
  explicit GuiWindowData(Dialog dialog_) : dialog(std::move(dialog_)) {}
  ~GuiWindowData() { delete view; }
  Dialog dialog;
  GuiDialogView* view = nullptr;
  bool centered = false;  // placed in the middle once; the user may move it
};

namespace {

// A signal ends FLTK's wait, unless it came just before the wait began:
// then it is noticed within this many seconds.
constexpr double kSignalLatency = 0.25;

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

lvrd_gui_run_end DisplayLostEnd() { return lvrd_gui_run_end{1, 0, 2, "host_lost", "the X display went away"}; }
lvrd_gui_run_end SignalEnd(int signal_number) { return lvrd_gui_run_end{1, signal_number, 0, nullptr, nullptr}; }

}  // namespace

GuiHost::GuiHost(const lvrd_gui_program& program, Display* display)
    : program_(program), display_(display), dpi_(ScreenDpi(display)), console_(dpi_) {
  WatchDisplay(display_);
  OpenDisplayWithoutInputMethod(display_);
  RegisterJapaneseFonts();
  Icon icon;
  program_.program_icon(program_.run, KeepIcon, &icon);
  if (!icon.images.empty()) UseProgramIcon(icon);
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

GuiWindowData* GuiHost::DataOf(lvrd_gui_window* window) const {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : found->second;
}

void GuiHost::Place(GuiWindowData& data) {
  GuiDialogView& view = *data.view;
  const DialogLayout& dialog = data.dialog.Template();
  const DialogUnits& units = view.Font().units;
  if (data.dialog.IsCentered()) {
    int x, y, w, h;
    Fl::screen_work_area(x, y, w, h, 0);
    view.position(x + (w - view.w()) / 2, y + (h - view.h()) / 2);
    return;
  }
  int origin_x = 0, origin_y = 0;
  if (GuiWindowData* owner = DataOf(data.dialog.Owner())) {
    origin_x = owner->view->x();
    origin_y = owner->view->y();
  }
  view.position(origin_x + units.X(dialog.x), origin_y + units.Y(dialog.y));
}

void GuiHost::CloseMenuWhenEnding(void* host) {
  if ((!DisplayLost() && !static_cast<GuiHost*>(host)->SignalPending()) || !Fl::grab()) return;
  Fl::e_keysym = FL_Escape;
  Fl::handle(FL_KEYBOARD, Fl::grab());
}

std::unique_ptr<GuiHost> GuiHost::Create(const lvrd_gui_program& program, const char* name,
                                         lvrd_gui_start_error& error) {
  // Boxes for every character would be no dialog: another host shows it.
  if (std::string why = ChooseJapaneseFonts(); !why.empty()) {
    std::snprintf(error.message, sizeof error.message, "LVRD_UI=gui: %s", why.c_str());
    error.status = 2;
    error.broken = 1;
    return nullptr;
  }
  std::string previous_locale = PrepareInputLocale();
  Display* display = XOpenDisplay(name);
  if (!display) {
    RestoreInputLocale(previous_locale);
    std::snprintf(error.message, sizeof error.message, "LVRD_UI=gui: cannot open the X display \"%s\"", name);
    error.status = 2;
    return nullptr;
  }
  return std::make_unique<GuiHost>(program, display);
}

lvrd_gui_run_end GuiHost::RunModal(lvrd_gui_window* handle) {
  if (DisplayLost()) return DisplayLostEnd();
  if (int signal_number = TakeSignal()) return SignalEnd(signal_number);
  auto data = std::make_unique<GuiWindowData>(Dialog(program_, handle));
  Dialog& window = data->dialog;
  data->view = new GuiDialogView(window, FontForTemplate(window.Template(), dpi_));
  GuiDialogView& view = *data->view;
  windows_[handle] = data.get();
  Place(*data);
  data->centered = window.IsCentered();

  view.set_modal();
  ShowOnDesktop(view, WindowKind::Dialog, view.CanMinimize());
  if (!window.IsIconic()) {
    // As FLTK's wait_for_expose, which would wait for ever without a
    // display; the drawing that follows the expose is done here, not left to
    // the next wait.
    while (view.shown() && !view.Drawn() && !DisplayLost() && !SignalPending()) {
      Fl::wait(kSignalLatency);
      Fl::flush();
    }
    TakeKeyboardFocus(display_, view);
  }
  view.ApplyFocus();
  view.Refresh();
  if (accessibility_) accessibility_->Opened(view);
  while (view.shown() && !window.HasEnded() && !DisplayLost() && !SignalPending()) Fl::wait(kSignalLatency);
  bool lost = !window.HasEnded() && DisplayLost();
  int signal_number = window.HasEnded() || lost ? 0 : TakeSignal();

  if (accessibility_) accessibility_->Closed(view);
  view.Close();
  lvrd_gui_window* owner = window.Owner();
  windows_.erase(handle);
  data.reset();
  // The keyboard goes back to the window below, as it would under a window
  // manager.
  if (GuiWindowData* below = DataOf(owner)) {
    if (below->view->shown() && below->dialog.IsVisible() && !below->dialog.IsIconic())
      TakeKeyboardFocus(display_, *below->view);
  }
  Fl::flush();
  // Only once FLTK's loop has returned does the run end: nothing may unwind
  // through it and the X callbacks under it.
  if (lost) return DisplayLostEnd();
  if (signal_number) return SignalEnd(signal_number);
  return lvrd_gui_run_end{0, 0, 0, nullptr, nullptr};
}

void GuiHost::WindowChanged(lvrd_gui_window* window) {
  // Called before RunModal too, while OnInitDialog sets texts and centres.
  GuiWindowData* data = DataOf(window);
  if (!data) return;
  GuiDialogView* view = data->view;
  if (!data->dialog.IsVisible()) {
    // The dialog has ended: it leaves the screen now, not when its loop ends.
    view->Close();
    Fl::flush();
    return;
  }
  if (data->dialog.IsCentered() && !data->centered) {
    data->centered = true;
    Place(*data);
  }
  view->Refresh();
}

void GuiHost::SystemCommand(lvrd_gui_window* window, unsigned command) {
  GuiWindowData* data = DataOf(window);
  if (data && command == SC_MOVE) data->view->StartKeyboardMove();
}

void GuiHost::ClientRect(lvrd_gui_window* window, int& width, int& height) {
  if (GuiWindowData* data = DataOf(window)) {
    width = data->view->w();
    height = data->view->h();
    return;
  }
  Dialog dialog(program_, window);
  DialogFont font = FontForTemplate(dialog.Template(), dpi_);
  width = font.units.X(dialog.Template().cx);
  height = font.units.Y(dialog.Template().cy);
}

}  // namespace gui
}  // namespace lvrd
