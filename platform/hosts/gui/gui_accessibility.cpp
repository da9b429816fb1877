// The gui module's side of the accessibility bus; see gui_accessibility.h.
#include "platform/hosts/gui/gui_accessibility.h"

#include <dlfcn.h>

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hosts/gui/gui_console.h"
#include "platform/hosts/gui/gui_dialog_view.h"
#include "platform/hosts/gui/gui_reader_probe.h"
#include "platform/text/cp932.h"

namespace lvrd::gui {
namespace {

// The bus answers within a millisecond; a reader would not wait much
// longer than this for a window to speak.
constexpr double kAnswerTimeout = 2.0;

// A button or menu text as the toolkit shows it: "&x" underlines x.
std::string WithoutAccessMarks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string ModuleDirectory() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ProbeReader), &info) || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A command's console above the dialogs takes the keys: none of them is on
// top while it is up.
bool console_up = false;

void NothingToDo(int, void*) {}
void WakeUp(void*) {}

// What a reader is told a key is: the character it types, or its name
// (KP_Enter, Tab, Insert), as toolkits on this desktop report keys.
std::string KeyText(unsigned long keysym, unsigned state) {
  unsigned code = 0;
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
    code = static_cast<unsigned>(keysym);
  else if ((keysym & 0xff000000UL) == 0x01000000UL)
    code = static_cast<unsigned>(keysym & 0x00ffffffUL);
  if (code && !(state & ControlMask)) {
    char utf8[8];
    int length = fl_utf8encode(code, utf8);
    return std::string(utf8, static_cast<size_t>(length));
  }
  const char* name = XKeysymToString(keysym);
  return name ? name : "";
}

}  // namespace

// One shown dialog as the module reads it.
class ViewAccess final : public AccessibleDialog {
 public:
  explicit ViewAccess(GuiDialogView& view) : view_(view) {}
  GuiDialogView& View() { return view_; }
  ~ViewAccess() { Fl::remove_timeout(RunQueued, this); }

  const char* Caption() override { return Keep(view_.Window().CaptionUtf8()); }
  bool IsActive() override { return IsTop() && !view_.Window().IsIconic(); }
  // Its own open menu is modal too, and leaves it on top.
  bool IsTop() override { return (Fl::modal() == &view_ || view_.MenuOpen()) && IsShown() && !console_up; }
  bool IsShown() override { return view_.shown() && view_.visible() && !view_.Window().HasEnded(); }
  void Extents(int& x, int& y, int& w, int& h) override {
    x = view_.x(), y = view_.y(), w = view_.w(), h = view_.h();
  }

  int ControlCount() override { return static_cast<int>(Controls().size()); }
  AccessibleKind Kind(int index) override {
    const DialogControl& control = Controls()[index];
    if (control.IsButton()) return AccessibleKind::Button;
    if (control.IsEdit()) return control.IsMultiLine() ? AccessibleKind::ReadOnlyText : AccessibleKind::LineEdit;
    return control.IsIcon() ? AccessibleKind::Icon : AccessibleKind::Label;
  }
  const char* Text(int index) override {
    if (Kind(index) == AccessibleKind::LineEdit) {
      if (auto* edit = Edit(index)) return Keep(edit->value());
    }
    std::string utf8 = text::Cp932ToUtf8(view_.Window().ControlText(index));
    return Keep(Kind(index) == AccessibleKind::Button ? WithoutAccessMarks(utf8) : utf8);
  }
  void ControlExtents(int index, int& x, int& y, int& w, int& h) override {
    Fl_Widget* widget = view_.ControlWidget(index);
    x = view_.x() + (widget ? widget->x() : 0);
    y = view_.y() + (widget ? widget->y() : 0);
    w = widget ? widget->w() : 0;
    h = widget ? widget->h() : 0;
  }
  int FocusIndex() override { return view_.Window().FocusIndex(); }
  bool IsFocusable(int index) override {
    AccessibleKind kind = Kind(index);
    return Controls()[index].IsTabStop() &&
           (kind == AccessibleKind::Button || kind == AccessibleKind::LineEdit);
  }
  bool IsDefault(int index) override {
    return Kind(index) == AccessibleKind::Button && view_.IsEnterButton(Controls()[index].id);
  }
  bool GrabFocus(int index) override {
    if (!IsFocusable(index) || !IsTop()) return false;
    view_.Window().SetFocusIndex(index);
    view_.ApplyFocus();
    return true;
  }
  bool Press(int index) override {
    return Kind(index) == AccessibleKind::Button && IsTop() && Queue({false, Controls()[index].id});
  }

  int Caret(int index) override {
    auto* edit = Edit(index);
    return edit ? edit->position() : 0;
  }
  void Selection(int index, int& start, int& end) override {
    auto* edit = Edit(index);
    start = end = 0;
    if (!edit) return;
    start = std::min(edit->position(), edit->mark());
    end = std::max(edit->position(), edit->mark());
  }
  void SetSelection(int index, int start, int end) override {
    if (!IsTop()) return;
    if (auto* edit = Edit(index)) edit->position(end, start);
  }
  void SetText(int index, const char* utf8) override {
    if (Kind(index) != AccessibleKind::LineEdit || !IsTop()) return;
    view_.Window().TypeText(Controls()[index].id, text::Utf8ToCp932(utf8));
    view_.Refresh();
  }

  int MenuCount() override { return static_cast<int>(MenuItems().size()); }
  // The program may change its menu while the dialog is up: an item the
  // module still knows may be gone.
  const char* MenuText(int item) override {
    std::vector<DialogMenuItem> items = MenuItems();
    const DialogMenuItem* entry = MenuItemAt(items, item);
    return Keep(entry ? WithoutAccessMarks(text::Cp932ToUtf8(entry->text)) : std::string());
  }
  bool MenuEnabled(int item) override {
    std::vector<DialogMenuItem> items = MenuItems();
    const DialogMenuItem* entry = MenuItemAt(items, item);
    return entry && !view_.MenuItemGrayed(*entry) && IsTop();
  }
  bool MenuOpen() override { return view_.MenuOpen(); }
  int MenuHighlight() override { return view_.MenuHighlight(); }
  bool ChooseMenu(int item) override {
    std::vector<DialogMenuItem> items = MenuItems();
    return MenuEnabled(item) && Queue({true, static_cast<int>(MenuItemAt(items, item)->id)});
  }

 private:
  struct Action {
    bool menu;
    int id;  // button id or system command
  };

  const std::vector<DialogControl>& Controls() { return view_.Window().Controls(); }
  Fl_Input_* Edit(int index) { return dynamic_cast<Fl_Input_*>(view_.ControlWidget(index)); }
  // The menu without its separators.
  std::vector<DialogMenuItem> MenuItems() {
    std::vector<DialogMenuItem> items = view_.Window().SystemMenu();
    items.erase(std::remove_if(items.begin(), items.end(), [](const DialogMenuItem& i) { return i.IsSeparator(); }),
                items.end());
    return items;
  }
  static const DialogMenuItem* MenuItemAt(const std::vector<DialogMenuItem>& items, int item) {
    return item >= 0 && item < static_cast<int>(items.size()) ? &items[item] : nullptr;
  }
  const char* Keep(std::string text) {
    kept_ = std::move(text);
    return kept_.c_str();
  }

  // Presses run from the window's loop, after the reader's call has been
  // answered: the program may open the next dialog, whose loop runs inside.
  // One at a time, as a user's clicks: a press waiting to run refuses the
  // next, so repeated actions cannot pile up dialogs or memory.
  bool Queue(Action action) {
    if (queued_) return false;
    queued_ = true;
    action_ = action;
    Fl::add_timeout(0.0, RunQueued, this);
    return true;
  }
  static void RunQueued(void* self) {
    auto* access = static_cast<ViewAccess*>(self);
    if (!access->queued_) return;
    access->queued_ = false;
    Action action = access->action_;
    Dialog& dialog = access->view_.Window();
    // Another dialog may have come on top since the press was taken.
    if (!access->IsTop()) return;
    // The handler may run for the rest of the install; `access` may be gone
    // when it returns.
    if (action.menu)
      dialog.ChooseSystemCommand(static_cast<unsigned>(action.id));
    else
      dialog.PushButton(action.id);
  }

  GuiDialogView& view_;
  std::string kept_;
  bool queued_ = false;
  Action action_{};
};

class ConsoleAccess final : public AccessibleConsole {
 public:
  explicit ConsoleAccess(GuiConsole& console) : console_(console) {}
  const char* Caption() override { return Keep(console_.Caption()); }
  const char* Text() override { return Keep(console_.Output()); }
  void Extents(int& x, int& y, int& w, int& h) override {
    Fl_Window* window = console_.Window();
    x = window ? window->x() : 0, y = window ? window->y() : 0;
    w = window ? window->w() : 0, h = window ? window->h() : 0;
  }

 private:
  const char* Keep(std::string text) {
    kept_ = std::move(text);
    return kept_.c_str();
  }
  GuiConsole& console_;
  std::string kept_;
};

std::unique_ptr<Accessibility> Accessibility::AskIfWanted() {
  // The switch other toolkits honour to keep their bridge unloaded.
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0) return nullptr;
  std::unique_ptr<Accessibility> accessibility(new Accessibility);
  if (!accessibility->question_.Ask(std::getenv("DBUS_SESSION_BUS_ADDRESS"))) return nullptr;
  accessibility->asked_on_ = accessibility->question_.Descriptor();
  Fl::add_fd(accessibility->asked_on_, FL_READ, AnswerCame, accessibility.get());
  Fl::add_timeout(kAnswerTimeout, GiveUp, accessibility.get());
  return accessibility;
}

Accessibility::~Accessibility() {
  if (asked_on_ >= 0) Fl::remove_fd(asked_on_);
  Fl::remove_timeout(GiveUp, this);
  Fl::remove_check(Iterate, this);
  if (started_) Fl::remove_system_handler(KeyToReader);
  Fl::remove_timeout(WakeUp);
  for (const auto& watched : watched_) Fl::remove_fd(watched.first);
}

void Accessibility::AnswerCame(int, void* self) {
  auto* accessibility = static_cast<Accessibility*>(self);
  ReaderQuestion::Answer answer = accessibility->question_.Read();
  if (answer == ReaderQuestion::Answer::Pending) return;
  // No reader yet: the question stays open, and a reader switched on later
  // is noticed here.
  if (answer == ReaderQuestion::Answer::NotWanted && accessibility->question_.Descriptor() >= 0) {
    Fl::remove_timeout(GiveUp, self);
    return;
  }
  accessibility->Decide(answer == ReaderQuestion::Answer::Wanted);
}

void Accessibility::GiveUp(void* self) { static_cast<Accessibility*>(self)->Decide(false); }

void Accessibility::Decide(bool wanted) {
  if (asked_on_ >= 0) Fl::remove_fd(asked_on_);
  asked_on_ = -1;
  Fl::remove_timeout(GiveUp, this);
  if (wanted) {
    std::string path = ModuleDirectory() + "/" + kAccessibilityModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<AccessibilityModuleEntry>(dlsym(module, kAccessibilityModuleEntry)) : nullptr;
    char error[256] = "";
    if (!module) {
      const char* why = dlerror();
      std::snprintf(error, sizeof error, "%s", why ? why : path.c_str());
    } else if (!entry) {
      std::snprintf(error, sizeof error, "the accessibility module has no entry point");
    }
    // Once its libraries have started they stay: unloading is not safe.
    if (entry && entry("lvrd_install", &calls_, error, sizeof error)) {
      started_ = true;
      for (const auto& view : views_) calls_.opened(view.get());
      if (console_) calls_.console_opened(console_.get());
      Fl::add_check(Iterate, this);
      Fl::add_system_handler(KeyToReader, this);
      return;
    }
    std::fprintf(stderr, "lvrd_install: a screen reader asks for the window, but %s\n", error);
  }
  views_.clear();
}

std::vector<int> Accessibility::Descriptors() const {
  std::vector<int> descriptors;
  for (const auto& watched : watched_)
    if (watched.second & FL_READ) descriptors.push_back(watched.first);
  return descriptors;
}

void Accessibility::ConsoleShown(GuiConsole& console, bool shown) {
  console_up = shown;
  if (console_ && started_) calls_.console_closed(console_.get());
  console_.reset();
  if (!shown || (!started_ && asked_on_ < 0)) return;
  console_ = std::make_unique<ConsoleAccess>(console);
  if (started_) calls_.console_opened(console_.get());
}

void Accessibility::Opened(GuiDialogView& view) {
  if (!started_ && asked_on_ < 0) return;
  views_.push_back(std::make_unique<ViewAccess>(view));
  if (started_) calls_.opened(views_.back().get());
}

void Accessibility::Closed(GuiDialogView& view) {
  for (auto access = views_.begin(); access != views_.end(); ++access) {
    if (&(*access)->View() != &view) continue;
    if (started_) calls_.closed(access->get());
    views_.erase(access);
    return;
  }
}

// Before FLTK, and before an input method filters it: a key the reader
// takes for its own command must not also press a button.
int Accessibility::KeyToReader(void* event, void* self) {
  auto& xevent = *static_cast<XEvent*>(event);
  if ((xevent.type != KeyPress && xevent.type != KeyRelease) || !fl_find(xevent.xkey.window)) return 0;
  XKeyEvent copy = xevent.xkey;
  KeySym keysym = NoSymbol;
  char latin1[32];
  XLookupString(&copy, latin1, sizeof latin1, &keysym, nullptr);
  std::string text = KeyText(keysym, copy.state);
  AccessibleKey key{xevent.type == KeyPress, copy.state, static_cast<unsigned>(keysym), copy.keycode,
                    static_cast<unsigned>(copy.time), text.c_str()};
  return static_cast<Accessibility*>(self)->calls_.key(&key) ? 1 : 0;
}

void Accessibility::Iterate(void* self) {
  auto* accessibility = static_cast<Accessibility*>(self);
  AccessibilityWake wake{};
  accessibility->calls_.iterate(&wake);
  accessibility->Watch(wake);
}

// FLTK's wait then wakes for what the module's main context waits for.
void Accessibility::Watch(const AccessibilityWake& wake) {
  std::vector<std::pair<int, int>> wanted;
  for (int i = 0; i < wake.count; ++i) {
    int when = (wake.read[i] ? FL_READ : 0) | (wake.write[i] ? FL_WRITE : 0);
    auto same = std::find_if(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == wake.fds[i]; });
    if (same != wanted.end())
      same->second |= when;
    else if (when)
      wanted.emplace_back(wake.fds[i], when);
  }
  for (const auto& watched : watched_)
    if (std::find(wanted.begin(), wanted.end(), watched) == wanted.end()) Fl::remove_fd(watched.first);
  for (const auto& want : wanted)
    if (std::find(watched_.begin(), watched_.end(), want) == watched_.end()) {
      Fl::remove_fd(want.first);
      Fl::add_fd(want.first, want.second, NothingToDo);
    }
  watched_ = std::move(wanted);
  Fl::remove_timeout(WakeUp);
  if (wake.timeout_ms >= 0) Fl::add_timeout(wake.timeout_ms * 1e-3, WakeUp);
}

}  // namespace lvrd::gui
