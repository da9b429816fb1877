// The input method of the edit boxes; see gui_input_method.h for what is and
// is not implemented.
#include "platform/hosts/gui/gui_input_method.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <langinfo.h>

#include <clocale>
#include <cstring>

// FLTK's own input context and the call that binds it to a window; not in its
// public headers, but part of the static library this module links.
extern XIC fl_xim_ic;
void fl_xim_activate(Window xid);

namespace lvrd::gui {
namespace {

// An input method server nobody runs: XOpenIM gives up without a round trip
// to anyone and without reading a Compose table.
constexpr char kNoInputMethod[] = "@im=lvrd-later";

bool requested = false;

void Quiet(const char*, ...) {}

// FLTK's event state, kept across an event made up in the middle of another.
class SavedEventState {
 public:
  SavedEventState()
      : xevent_(fl_xevent), number_(Fl::e_number), x_(Fl::e_x), y_(Fl::e_y), x_root_(Fl::e_x_root),
        y_root_(Fl::e_y_root), state_(Fl::e_state), time_(fl_event_time) {}
  ~SavedEventState() {
    fl_xevent = xevent_;
    Fl::e_number = number_;
    Fl::e_x = x_, Fl::e_y = y_, Fl::e_x_root = x_root_, Fl::e_y_root = y_root_;
    Fl::e_state = state_;
    fl_event_time = time_;
  }

 private:
  const XEvent* xevent_;
  int number_, x_, y_, x_root_, y_root_, state_;
  ulong time_;
};

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

std::string PrepareInputLocale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous = current ? current : "C";
  // Japanese reaches the program only through a locale that can hold it.
  if (!std::setlocale(LC_CTYPE, "") || !IsUtf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  return previous;
}

void RestoreInputLocale(const std::string& previous) { std::setlocale(LC_CTYPE, previous.c_str()); }

void OpenDisplayWithoutInputMethod(Display* display) {
  XSetLocaleModifiers(kNoInputMethod);
  // FLTK warns once when its input method does not open: here that is meant.
  void (*warning)(const char*, ...) = Fl::warning;
  Fl::warning = Quiet;
  fl_open_display(display);
  Fl::warning = warning;
}

void OpenInputMethod(Fl_Window& window) {
  if (requested || !fl_display || !window.shown()) return;
  requested = true;
  // The user's modifiers: XMODIFIERS names their input method server.
  XSetLocaleModifiers("");
  if (!fl_xim_ic) {
    // FLTK opens an input method when the pointer enters one of its windows
    // and it has none yet; that is the one way in, so tell it the pointer did.
    SavedEventState saved;
    ::Window root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(fl_display, fl_xid(&window), &root, &child, &root_x, &root_y, &x, &y, &mask);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    XCrossingEvent& crossing = event.xcrossing;
    crossing.type = EnterNotify;
    crossing.display = fl_display;
    crossing.window = fl_xid(&window);
    crossing.root = RootWindow(fl_display, fl_screen);
    crossing.time = fl_event_time;
    crossing.x = x, crossing.y = y, crossing.x_root = root_x, crossing.y_root = root_y;
    crossing.mode = NotifyNormal;
    crossing.detail = NotifyAncestor;
    crossing.same_screen = True;
    crossing.state = mask;
    fl_handle(event);
  }
  if (fl_xim_ic) {
    fl_xim_activate(fl_xid(&window));
    XSetICFocus(fl_xim_ic);
  }
}

}  // namespace lvrd::gui
