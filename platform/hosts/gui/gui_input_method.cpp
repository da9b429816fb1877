// The input method of the edit boxes; see gui_input_method.h for what is and
// is not implemented.
#include "platform/hosts/gui/gui_input_method.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <langinfo.h>

#include <clocale>
#include <cstring>

// FLTK's own input context and the calls that bind it to a window and drop
// it; not in its public headers, but part of the static library this module
// links. FLTK keeps its input method to itself: the context leads to it.
extern XIC fl_xim_ic;
void fl_xim_activate(Window xid);
void fl_xim_deactivate();

namespace lvrd::gui {
namespace {

// An input method server nobody runs: XOpenIM gives up without a round trip
// to anyone and without reading a Compose table.
constexpr char kNoInputMethod[] = "@im=lvrd-later";

bool requested = false;
// FLTK's context was made without a window, or for one that may be gone: it
// must be made again for the window it serves.
bool unbound = false;
bool server_gone = false;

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

// FLTK opens an input method when the pointer enters one of its windows and
// it has none yet; that is the one way in, so tell it the pointer did.
void LetFltkOpen(Fl_Window& window) {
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
  unbound = true;
}

void ServerDestroyed(XIM, XPointer, XPointer) { server_gone = true; }
void ServerStarted(Display*, XPointer, XPointer);

// Asks Xlib to tell when the server of FLTK's context goes away.
void WatchServerEnd() {
  static XIMCallback destroyed = {nullptr, ServerDestroyed};
  if (fl_xim_ic) XSetIMValues(XIMOfIC(fl_xim_ic), XNDestroyCallback, &destroyed, nullptr);
}

// Xlib looks for a server by opening one, so the watch starts only once
// there is none: a server found at the first try costs one opening.
void WatchForServer() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  XRegisterIMInstantiateCallback(fl_display, nullptr, nullptr, nullptr, ServerStarted, nullptr);
}

void Serve(Fl_Window& window) {
  if (!fl_xim_ic) LetFltkOpen(window);
  if (!fl_xim_ic) {
    WatchForServer();
    return;
  }
  if (unbound) {
    fl_xim_deactivate();
    unbound = false;
  }
  fl_xim_activate(fl_xid(&window));
  if (!fl_xim_ic) return;
  XSetICFocus(fl_xim_ic);
  WatchServerEnd();
}

// The window whose edit box has the focus, if one has.
Fl_Window* FocusedEditWindow() {
  auto* edit = dynamic_cast<Fl_Input_*>(Fl::focus());
  if (!edit || edit->readonly()) return nullptr;
  Fl_Window* window = edit->top_window();
  return window && window->shown() ? window : nullptr;
}

void ServeFocusedBox(void*) {
  if (Fl_Window* window = FocusedEditWindow()) Serve(*window);
}

// Called from inside Xlib's event filter: the work waits for the loop.
void ServerStarted(Display*, XPointer, XPointer) { Fl::add_timeout(0.0, ServeFocusedBox); }

// Sees every X event before FLTK does.
int WatchInputMethod(void* xevent, void*) {
  XEvent& event = *static_cast<XEvent*>(xevent);
  // FLTK passes events to Xlib's filters only while it has a context; Xlib
  // learns from the root window that a server started, and calls back.
  if (!fl_xim_ic) return XFilterEvent(&event, None) ? 1 : 0;
  if (event.type != DestroyNotify || fl_find(event.xany.window)) return 0;
  // FLTK takes any foreign window's end for a sign its server may be gone and
  // checks by opening another: a server already restarted would pass, and
  // FLTK keep a context Xlib has freed. Xlib sees it first here.
  server_gone = false;
  XFilterEvent(&event, None);
  if (!server_gone) return 0;
  server_gone = false;
  // With no server to find, FLTK drops what it had, then looks once for the
  // user's own.
  XSetLocaleModifiers(kNoInputMethod);
  fl_handle(event);
  XSetLocaleModifiers("");
  unbound = true;
  if (fl_xim_ic)
    WatchServerEnd();
  else
    WatchForServer();
  Fl::add_timeout(0.0, ServeFocusedBox);
  return 1;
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
  if (!fl_display || !window.shown()) return;
  if (!requested) {
    requested = true;
    // The user's modifiers: XMODIFIERS names their input method server.
    XSetLocaleModifiers("");
    Fl::add_system_handler(WatchInputMethod, nullptr);
  }
  Serve(window);
}

}  // namespace lvrd::gui
