#include "platform/hosts/tty/tty_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "platform/window/dialog_window.h"
#include "platform/hosts/host_table.h"
#include "platform/hosts/tty/tty_text.h"
#include "platform/hosts/tty/tty_view.h"
#include "platform/text/cp932.h"

// Last: it defines TRUE and FALSE as macros.
#include <ncursesw/curses.h>

namespace lvrd {

std::unique_ptr<Host> CreateTtyHost(HostStartError& error) { return tty::TtyHost::Create(error); }

namespace tty {
namespace {

constexpr wint_t kCtrlC = 3;
constexpr wint_t kEscape = 27;
// How long a wait for a key lasts before the loop looks for signals again.
constexpr int kKeyWaitMs = 250;

// Who owns the terminal, for the signal handlers.
enum TerminalState : int { kShell = 0, kCurses = 1, kChild = 2 };
volatile sig_atomic_t terminal_state = kShell;
volatile sig_atomic_t pending_signal = 0;

const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The loop (or, while a child runs, the next loop) ends the run: endwin is
// not safe inside a handler, and a child's copy is not cut off halfway.
void OnEndingSignal(int signal_number) {
  if (terminal_state == kShell) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  pending_signal = signal_number;
}

// A crash must not leave the terminal raw and on the alternate screen.
void OnCrashSignal(int signal_number) {
  if (terminal_state == kCurses) endwin();
  terminal_state = kShell;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a signal interrupts the wait for a key.
  action.sa_flags = 0;
  action.sa_handler = OnEndingSignal;
  for (int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
  action.sa_handler = OnCrashSignal;
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : kCrashSignals) sigaction(signal_number, &action, nullptr);
}

void RemoveSignalHandlers() {
  for (int signal_number : kEndingSignals) std::signal(signal_number, SIG_DFL);
  for (int signal_number : kCrashSignals) std::signal(signal_number, SIG_DFL);
}

bool IsEnter(bool function_key, wint_t key) {
  return function_key ? key == KEY_ENTER : key == L'\r' || key == L'\n';
}

bool IsTypedCharacter(bool function_key, wint_t key) {
  return !function_key && key >= 0x20 && key != 0x7F && !(key >= 0x80 && key < 0xA0);
}

int PushButtonStep(const DialogWindow& window, int step) {
  const auto& controls = window.Controls();
  int count = static_cast<int>(controls.size());
  int index = window.FocusIndex();
  for (int tries = 0; tries < count; ++tries) {
    index = (index + step + count) % count;
    if (controls[index].control->IsPushButton() && controls[index].control->IsTabStop()) return index;
  }
  return window.FocusIndex();
}

}  // namespace

std::unique_ptr<Host> TtyHost::Create(HostStartError& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = {"tty host: standard input and output must be a terminal", 2};
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = {"tty host: TERM is not set, so the terminal type is unknown (set TERM, e.g. TERM=xterm)", 2};
    return nullptr;
  }
  if (!UseUtf8Ctype()) {
    error = {"tty host: no UTF-8 locale on this system (C.UTF-8 is missing)", 2};
    return nullptr;
  }
  // Our handlers go in first: ncurses then leaves SIGINT and SIGTERM alone
  // instead of installing its own, which would exit from inside a handler.
  InstallSignalHandlers();
  SCREEN* screen = newterm(term, stdout, stdin);
  if (!screen) {
    RemoveSignalHandlers();
    error = {std::string("tty host: TERM=") + term + ": unknown terminal type", 2};
    return nullptr;
  }
  set_term(screen);
  const char* cursor_address = tigetstr(const_cast<char*>("cup"));
  if (!cursor_address || cursor_address == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(screen);
    RemoveSignalHandlers();
    error = {std::string("tty host: TERM=") + term + ": this terminal cannot place the cursor", 2};
    return nullptr;
  }
  terminal_state = kCurses;
  return std::make_unique<TtyHost>(screen);
}

TtyHost::TtyHost(SCREEN* screen) : screen_(screen) {
  // Ctrl+C arrives as a key and cancels the dialog shown, rather than
  // killing the installer with the terminal in curses mode.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  wtimeout(stdscr, kKeyWaitMs);
  InitColors();
}

TtyHost::~TtyHost() {
  Restore();
  delscreen(screen_);
  RemoveSignalHandlers();
}

void TtyHost::Restore() {
  if (restored_) return;
  restored_ = true;
  terminal_state = kShell;
  if (!isendwin()) endwin();
  std::fflush(stdout);
}

void TtyHost::RunEnded(int& status) {
  (void)status;
  Restore();
}

void TtyHost::TakePendingSignal() {
  int signal_number = pending_signal;
  if (!signal_number) return;
  Restore();
  // A hang-up is the terminal going away; the others were sent by someone.
  throw RunAborted{128 + signal_number, signal_number == SIGHUP ? "host_lost" : "interrupted", "", ""};
}

RECT TtyHost::ClientRect(const DialogWindow& window) const {
  const DialogTemplate& dialog = window.Template();
  CellRect client = DialogUnitsToCells(0, 0, dialog.cx, dialog.cy);
  return RECT{0, 0, client.width, client.height};
}

void TtyHost::WindowChanged(DialogWindow& window) {
  dirty_ = true;
  // A window already shown changes at once: a dialog that ended must not
  // stay on screen while its handler works on.
  for (DialogWindow* shown : stack_)
    if (shown == &window) Redraw();
}

void TtyHost::SuspendForChild() {
  if (restored_ || suspended_) return;
  suspended_ = true;
  terminal_state = kChild;
  def_prog_mode();
  endwin();
  std::fflush(stdout);
}

void TtyHost::ResumeAfterChild() {
  if (restored_ || !suspended_) return;
  suspended_ = false;
  terminal_state = kCurses;
  reset_prog_mode();
  // The child wrote on the screen: repaint all of it.
  clearok(curscr, TRUE);
  dirty_ = true;
  Redraw();
}

bool TtyHost::ScreenTooSmall(CellSize* needed) const {
  CellSize screen = ScreenSize();
  *needed = CellSize{};
  for (DialogWindow* window : stack_) {
    if (!window->IsVisible()) continue;
    CellRect frame = FrameOf(*window);
    needed->width = std::max(needed->width, frame.width);
    needed->height = std::max(needed->height, frame.height);
  }
  return needed->width > screen.width || needed->height > screen.height;
}

void TtyHost::Redraw() {
  if (restored_ || suspended_) return;
  dirty_ = false;
  CellSize needed;
  if (ScreenTooSmall(&needed)) {
    DrawTooSmallNotice(needed);
    refresh();
    return;
  }
  DrawDesktop(true);
  for (DialogWindow* window : stack_)
    if (window->IsVisible()) DrawWindow(*window);
  if (menu_window_) DrawSystemMenu(*menu_window_, menu_selected_);
  if (!stack_.empty() && !menu_window_)
    PlaceCaret(*stack_.back());
  else
    curs_set(0);
  refresh();
}

void TtyHost::RunModal(DialogWindow& window) {
  DataOf(window);
  stack_.push_back(&window);
  struct Shown {
    TtyHost& host;
    ~Shown() {
      if (host.menu_window_ == host.stack_.back()) host.menu_window_ = nullptr;
      host.stack_.pop_back();
      host.dirty_ = true;
    }
  } shown{*this};
  dirty_ = true;
  while (!window.HasEnded()) {
    TakePendingSignal();
    if (dirty_) Redraw();
    wint_t key = 0;
    errno = 0;
    int kind = wget_wch(stdscr, &key);
    if (kind == ERR) {
      HandleNoKey();
      continue;
    }
    HandleKey(window, kind == KEY_CODE_YES, key);
  }
}

void TtyHost::HandleNoKey() {
  if (pending_signal || errno == EINTR) return;
  struct pollfd input {STDIN_FILENO, POLLIN, 0};
  bool gone = errno == EIO || (poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)));
  if (!gone) return;  // the wait just timed out
  Restore();
  throw RunAborted{128 + SIGHUP, "host_lost", "", "the terminal went away"};
}

void TtyHost::HandleKey(DialogWindow& window, bool function_key, wint_t key) {
  if (function_key && key == KEY_RESIZE) {
    dirty_ = true;
    return;
  }
  if (menu_window_) {
    HandleMenuKey(window, function_key, key);
    return;
  }
  if (!function_key && key == kCtrlC) {
    window.PressEscape();
    return;
  }
  if (!function_key && key == kEscape) {
    HandleEscape(window);
    return;
  }
  CellSize needed;
  if (ScreenTooSmall(&needed)) return;  // nothing else acts on what cannot be seen

  if (function_key && key == KEY_F(10)) {
    OpenMenu(window);
    return;
  }
  if (function_key && key == KEY_F(1)) {
    window.RequestHelp();
    return;
  }
  if (window.IsIconic()) {
    if (IsEnter(function_key, key)) window.ChooseSystemCommand(SC_RESTORE);
    return;
  }
  if (!function_key && key == L'\t') {
    window.MoveFocus(false);
    dirty_ = true;
    return;
  }
  if (function_key && key == KEY_BTAB) {
    window.MoveFocus(true);
    dirty_ = true;
    return;
  }
  if (IsEnter(function_key, key)) {
    window.PressEnter();
    dirty_ = true;
    return;
  }
  int focus = window.FocusIndex();
  if (focus < 0) return;
  const ControlTemplate& control = *window.Controls()[focus].control;
  if (control.IsPushButton()) {
    if (!function_key && key == L' ') {
      window.PushButton(control.id);
    } else if (function_key && (key == KEY_RIGHT || key == KEY_DOWN)) {
      window.SetFocusIndex(PushButtonStep(window, 1));
    } else if (function_key && (key == KEY_LEFT || key == KEY_UP)) {
      window.SetFocusIndex(PushButtonStep(window, -1));
    }
    dirty_ = true;
  } else if (control.control_class == ControlClass::Edit) {
    if (control.IsMultiLine() || control.IsReadOnly())
      HandleBoxKey(window, function_key, key);
    else
      HandleEditKey(window, function_key, key);
    dirty_ = true;
  }
}

void TtyHost::HandleEscape(DialogWindow& window) {
  // The rest of an Alt chord is already waiting when Esc comes alone.
  wtimeout(stdscr, 0);
  wint_t next = 0;
  int kind = wget_wch(stdscr, &next);
  wtimeout(stdscr, kKeyWaitMs);
  CellSize needed;
  bool usable = !ScreenTooSmall(&needed);
  if (kind == ERR) {
    window.PressEscape();
  } else if (kind != KEY_CODE_YES && next == L' ') {
    if (usable) OpenMenu(window);
  } else if (kind == KEY_CODE_YES && next == KEY_F(4)) {
    if (usable) window.PressCloseBox();
  } else if (kind != KEY_CODE_YES && next == kEscape) {
    window.PressEscape();
  } else if (kind != KEY_CODE_YES && (next == L'[' || next == L'O')) {
    SkipUnknownSequence(next);
  }
}

void TtyHost::SkipUnknownSequence(wint_t introducer) {
  // A key the terminal description does not know: its bytes must not end up
  // typed into the edit box.
  wtimeout(stdscr, 0);
  wint_t key = 0;
  int kind = wget_wch(stdscr, &key);
  if (introducer == L'[') {
    // Parameters and intermediates up to the final byte.
    while (kind != ERR && kind != KEY_CODE_YES && (key < 0x40 || key > 0x7E))
      kind = wget_wch(stdscr, &key);
  }
  wtimeout(stdscr, kKeyWaitMs);
}

void TtyHost::HandleEditKey(DialogWindow& window, bool function_key, wint_t key) {
  int id = window.Controls()[window.FocusIndex()].control->id;
  TtyWindowData& data = DataOf(window);
  SyncEdit(window);
  LineEdit& edit = data.edit;
  bool changed = false;
  if (function_key) {
    switch (key) {
      case KEY_LEFT: edit.Left(); break;
      case KEY_RIGHT: edit.Right(); break;
      case KEY_HOME: edit.Home(); break;
      case KEY_END: edit.End(); break;
      case KEY_BACKSPACE: changed = edit.Backspace(); break;
      case KEY_DC: changed = edit.Delete(); break;
      default: break;
    }
  } else if (key == 0x7F || key == 0x08) {
    changed = edit.Backspace();
  } else if (IsTypedCharacter(function_key, key)) {
    edit.Insert(std::u32string(1, static_cast<char32_t>(key)));
    changed = true;
  }
  if (!changed) return;
  window.TypeText(id, text::Utf8ToCp932(EncodeUtf8(edit.Text())));
  // Show what the program now holds: a character CP932 lacks is a '?'.
  data.edit_cp932 = window.ControlText(id);
  edit.ReplaceTextKeepingCaret(DecodeUtf8(text::Cp932ToUtf8(data.edit_cp932)));
}

void TtyHost::HandleBoxKey(DialogWindow& window, bool function_key, wint_t key) {
  if (!function_key) return;
  int visible = 0;
  int count = static_cast<int>(BoxLines(window, window.FocusIndex(), &visible).size());
  int& top = DataOf(window).text_top;
  switch (key) {
    case KEY_UP: --top; break;
    case KEY_DOWN: ++top; break;
    case KEY_PPAGE: top -= visible; break;
    case KEY_NPAGE: top += visible; break;
    case KEY_HOME: top = 0; break;
    case KEY_END: top = count; break;
    default: return;
  }
  top = std::max(0, std::min(top, count - visible));
}

void TtyHost::OpenMenu(DialogWindow& window) {
  menu_window_ = &window;
  menu_selected_ = -1;
  MoveMenuSelection(window, 1);
  dirty_ = true;
}

void TtyHost::MoveMenuSelection(DialogWindow& window, int step) {
  int count = static_cast<int>(window.SystemMenu().Items().size());
  int index = menu_selected_;
  for (int tries = 0; tries < count; ++tries) {
    index = (index + step + count) % count;
    if (MenuItemEnabled(window, index)) {
      menu_selected_ = index;
      return;
    }
  }
}

void TtyHost::HandleMenuKey(DialogWindow& window, bool function_key, wint_t key) {
  dirty_ = true;
  auto pick = [&](int index) {
    UINT command = window.SystemMenu().Items()[index].id;
    menu_window_ = nullptr;
    window.ChooseSystemCommand(command);
  };
  if (function_key) {
    switch (key) {
      case KEY_UP: MoveMenuSelection(window, -1); break;
      case KEY_DOWN: MoveMenuSelection(window, 1); break;
      case KEY_F(10): menu_window_ = nullptr; break;
      case KEY_ENTER:
        if (menu_selected_ >= 0) pick(menu_selected_);
        break;
      default: break;
    }
    return;
  }
  if (key == kEscape) {
    // Esc, or Alt+Space again: either closes the menu.
    wtimeout(stdscr, 0);
    wint_t next = 0;
    wget_wch(stdscr, &next);
    wtimeout(stdscr, kKeyWaitMs);
    menu_window_ = nullptr;
    return;
  }
  if (key == kCtrlC) {
    menu_window_ = nullptr;
    window.PressEscape();
    return;
  }
  if (IsEnter(false, key)) {
    if (menu_selected_ >= 0) pick(menu_selected_);
    return;
  }
  if (!IsTypedCharacter(false, key)) return;
  const auto& items = window.SystemMenu().Items();
  for (int index = 0; index < static_cast<int>(items.size()); ++index) {
    if (!MenuItemEnabled(window, index)) continue;
    MenuLabel label = ParseMenuLabel(DecodeUtf8(text::Cp932ToUtf8(items[index].text)));
    if (label.access_index < 0) continue;
    if (std::towlower(label.text[label.access_index]) == std::towlower(static_cast<wint_t>(key))) {
      pick(index);
      return;
    }
  }
}

}  // namespace tty
}  // namespace lvrd
