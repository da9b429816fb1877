#include "platform/hosts/tty/tty_host.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "platform/window/dialog_window.h"
#include "platform/hosts/tty/tty_factory.h"
#include "platform/hosts/tty/tty_text.h"
#include "platform/text/terminal_locale.h"
#include "platform/text/cell_width.h"
#include "platform/text/line_break.h"
#include "platform/text/utf8.h"
#include "platform/hosts/tty/tty_view.h"
#include "platform/text/cp932.h"

// Last: it defines TRUE and FALSE as macros.
#include <ncursesw/curses.h>

namespace lvrd {

std::unique_ptr<Host> CreateTtyHost(const ResourceModule&, HostStartError& error) {
  return tty::TtyHost::Create(error);
}

namespace tty {
namespace {

constexpr wint_t kCtrlC = 3;
constexpr wint_t kEscape = 27;
constexpr wint_t kNoBreakSpace = 0xA0;  // Alt+Space from a terminal whose Alt sets the 8th bit
// How long the rest of an escape sequence may take to arrive.
constexpr int kSequenceWaitMs = 50;
// A paste whose end never comes ends after this much silence.
constexpr timespec kPasteSilence{1, 0};
// How long a cursor report still on its way at the end may take.
constexpr int kLateAnswerMs = 120;

constexpr char kPasteOn[] = "\033[?2004h";
constexpr char kPasteOff[] = "\033[?2004l";

// Who owns the terminal, for the crash handler.
enum TerminalState : int { kShell = 0, kCurses = 1, kChild = 2 };
volatile sig_atomic_t terminal_state = kShell;

const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// A crash must not leave the terminal raw and on the alternate screen.
void OnCrashSignal(int signal_number) {
  if (terminal_state == kCurses) {
    endwin();
    ssize_t ignored = write(STDOUT_FILENO, kPasteOff, sizeof kPasteOff - 1);
    (void)ignored;
  }
  terminal_state = kShell;
  os::RaiseWithDefaultAction(signal_number);
}

void InstallCrashHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnCrashSignal;
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : kCrashSignals) sigaction(signal_number, &action, nullptr);
}

void RemoveCrashHandlers() {
  for (int signal_number : kCrashSignals) std::signal(signal_number, SIG_DFL);
}

// The ending signals go to the loop (or, while a child runs, to the next
// loop), which ends the run: endwin is not safe inside a handler, and a
// child's copy is not cut off halfway. They take their default action until
// curses owns the terminal; once the run is ending they are still only
// recorded, so that a second one (a hang-up comes twice: to the session and
// to the foreground group) does not cut its end short. Held back except
// while the loop waits for input, as is a resize, so that none arrives
// between looking for one and starting to wait.
std::unique_ptr<os::EndingSignals> InstallEndingSignals() {
  os::EndingSignals::Options options;
  options.record = false;
  options.waited_with = SIGWINCH;
  return std::make_unique<os::EndingSignals>(options);
}

// Bytes of our own for the terminal, written at once: curses' putp goes
// through stdio and would come out after whatever curses writes next.
void WriteNow(const std::string& bytes) {
  std::fflush(stdout);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t count = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<size_t>(count);
  }
}

const char* Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  return value && value != reinterpret_cast<const char*>(-1) ? value : nullptr;
}

bool IsEnter(bool function_key, wint_t key) {
  return function_key ? key == KEY_ENTER : key == L'\r' || key == L'\n';
}

bool IsTypedCharacter(bool function_key, wint_t key) {
  return !function_key && key >= 0x20 && key != 0x7F && !(key >= 0x80 && key <= 0xA0) && key <= 0x10FFFF;
}

// A capability as bytes for the terminal: the "$<5>" delays in it are for
// tputs, which waits them out, and must not be sent as they are.
std::string WithoutPadding(const char* capability) {
  std::string bytes;
  for (const char* at = capability; *at; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = std::strchr(at, '>');
      if (end) {
        at = end;
        continue;
      }
    }
    bytes += *at;
  }
  return bytes;
}

bool KeySends(const char* capability, const char* bytes) {
  const char* value = Capability(capability);
  return value && std::strcmp(value, bytes) == 0;
}

// The keys that open the system menu: F10, Shift+F10 (kf22), as terminals
// that keep F10 for themselves still pass it on; where the description
// calls them F16 (or Redo, as vt220's does) and F20, the Menu key
// (ESC [29~) and the Linux console's Shift+F10 (ESC [34~).
bool IsMenuFunctionKey(wint_t key) {
  if (key == KEY_F(10) || key == KEY_F(22)) return true;
  if (key == KEY_F(16)) return KeySends("kf16", "\033[29~");
  if (key == KEY_REDO) return KeySends("krdo", "\033[29~");
  if (key == KEY_F(20)) return KeySends("kf20", "\033[34~");
  return false;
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

const ControlTemplate* FocusedLineEdit(const DialogWindow& window) {
  int focus = window.FocusIndex();
  if (focus < 0) return nullptr;
  const ControlTemplate* control = window.Controls()[focus].control;
  return control->IsLineEdit() ? control : nullptr;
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
  std::string codeset;
  if (!text::UseTerminalCtype(&codeset)) {
    error = {"tty host: the locale does not load and there is no UTF-8 locale (C.UTF-8 is missing)", 2};
    return nullptr;
  }
  // Our handlers go in first: ncurses then leaves SIGINT and SIGTERM alone
  // instead of installing its own, which would exit from inside a handler.
  std::unique_ptr<os::EndingSignals> signals = InstallEndingSignals();
  InstallCrashHandlers();
  SCREEN* screen = newterm(term, stdout, stdin);
  if (!screen) {
    RemoveCrashHandlers();
    error = {std::string("tty host: TERM=") + term + ": unknown terminal type", 2};
    return nullptr;
  }
  set_term(screen);
  if (!Capability("cup")) {
    endwin();
    delscreen(screen);
    RemoveCrashHandlers();
    error = {std::string("tty host: TERM=") + term + ": this terminal cannot place the cursor", 2};
    return nullptr;
  }
  terminal_state = kCurses;
  signals->Record();
  const char* no_color = std::getenv("NO_COLOR");
  auto host = std::make_unique<TtyHost>(screen, std::move(signals), codeset, !(no_color && *no_color));
  host->locale_notice_ = text::NoJapaneseNotice(codeset);
  return host;
}

TtyHost::TtyHost(SCREEN* screen, std::unique_ptr<os::EndingSignals> signals, const std::string& codeset,
                 bool colors)
    : screen_(screen), signals_(std::move(signals)) {
  // Ctrl+C arrives as a key and cancels the dialog shown, rather than
  // killing the installer with the terminal in curses mode.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  // Input is waited for in WaitForInput; curses only reads what is there.
  nodelay(stdscr, TRUE);
  // Until curses has once left and resumed, it writes at every cursor
  // move, some 60 writes a screen; resumed, each refresh goes out at once.
  // Done before colours start: once they have, leaving and resuming send
  // the terminal's reset of its palette (oc), losing the user's colours.
  endwin();
  doupdate();
  SetBracketedPaste(true);
  InitColors(colors);
  SetLineSet(BestLineSet(codeset));
  // Clicks come as press and release, each at once: no waiting to see
  // whether a release follows.
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED, nullptr);
  signals_->Block();
}

TtyHost::~TtyHost() {
  Restore();
  delscreen(screen_);
  RemoveCrashHandlers();
}

void TtyHost::SetBracketedPaste(bool on) {
  WriteNow(on ? kPasteOn : kPasteOff);
}

void TtyHost::Restore() {
  if (restored_) return;
  restored_ = true;
  terminal_state = kShell;
  if (probe_ == Probe::kSent && !hung_up_) {
    // The answer is on its way: let it come to us, not to the shell.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, kLateAnswerMs) > 0 && (input.revents & POLLIN)) {
      wint_t key;
      while (wget_wch(stdscr, &key) != ERR) {
      }
    }
  }
  if (!isendwin()) {
    // A terminal without an alternate screen keeps what is on it: the
    // shell's prompt must not come back on the dialogs' colours.
    if (!hung_up_) ClearToDefaultColors();
    endwin();
    SetBracketedPaste(false);
  }
  std::fflush(stdout);
  signals_->Unblock();
}

void TtyHost::RunEnded(int& status) {
  (void)status;
  Restore();
  // Said once the screen is the shell's again, where it stays readable.
  if (!locale_notice_.empty()) std::fprintf(stderr, "lvrd_install: %s\n", locale_notice_.c_str());
}

void TtyHost::TakePendingSignal() {
  int signal_number = signals_->Pending();
  if (!signal_number) return;
  Restore();
  // A hang-up is the terminal going away; the others were sent by someone.
  throw SignalEnd(signal_number);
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

void TtyHost::ChildStarting() {
  if (restored_ || suspended_) return;
  suspended_ = true;
  terminal_state = kChild;
  def_prog_mode();
  endwin();
  SetBracketedPaste(false);
  std::fflush(stdout);
  // The child must not inherit blocked signals.
  signals_->Unblock();
}

void TtyHost::ChildEnded() {
  if (restored_ || !suspended_) return;
  signals_->Block();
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
  // Out of curses mode (at start, after a child): bracketed paste on again.
  if (isendwin()) SetBracketedPaste(true);
  CellSize needed;
  if (ScreenTooSmall(&needed)) {
    DrawTooSmallNotice(needed);
    refresh();
    return;
  }
  bool iconic_shown = false;
  for (DialogWindow* window : stack_) iconic_shown = iconic_shown || (window->IsVisible() && window->IsIconic());
  // The key line would show between and beside a minimised box's edges.
  DrawDesktop(!iconic_shown);
  const DialogWindow* framed = nullptr;
  for (DialogWindow* window : stack_) {
    if (!window->IsVisible()) continue;
    DrawWindow(*window);
    if (!window->IsIconic()) framed = window;
  }
  if (menu_window_) DrawSystemMenu(*menu_window_, menu_selected_);
  if (!stack_.empty() && !menu_window_)
    PlaceCaret(*stack_.back());
  else if (!menu_window_)
    curs_set(0);
  refresh();
  if (probe_ == Probe::kNotSent && framed) SendLineProbe(FrameOf(*framed));
}

void TtyHost::SendLineProbe(const CellRect& frame) {
  probe_ = Probe::kDone;
  std::string line = LineProbe();
  const char* save = Capability("sc");
  const char* restore = Capability("rc");
  const char* address = Capability("cup");
  // The bottom edge is a line on any screen a dialog fits, and its row is
  // never the first: a report for row 1 reads like a modified F3 key.
  int y = frame.Bottom() - 1, x = frame.x + 1;
  if (line.empty() || !save || !restore || y < 1 || frame.width < 3) return;
  // Draws the piece again where it already is, with the cursor and
  // attributes saved around it, then has curses draw that line again: the
  // screen stays as it was.
  WriteNow(WithoutPadding(save) + WithoutPadding(tiparm(address, y, x)) + line + "\033[6n" + WithoutPadding(restore));
  wredrawln(stdscr, y, 1);
  refresh();
  probe_ = Probe::kSent;
  probe_column_ = x;
}

void TtyHost::TakeCursorReport(const Escape& report) {
  if (probe_ != Probe::kSent) return;
  probe_ = Probe::kDone;
  int moved = report.column - 1 - probe_column_;
  if (moved < 2) return;
  // This terminal gives line characters two cells (an ambiguous-width
  // setting): frames drawn with them run off their places.
  SetLineSet(LineSet::kAscii);
  clearok(curscr, TRUE);
  dirty_ = true;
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
    if (dirty_ && !pasting_) Redraw();
    if (pasting_) {
      // Byte by byte: a byte that does not decode must not make curses
      // drop the rest of the paste, its end marker with it.
      errno = 0;
      int byte = wgetch(stdscr);
      if (byte == ERR) {
        HandleNoKey();
        WaitForInput();
      } else if (byte == kEscape) {
        HandleEscape(window, ReadEscape());
      } else {
        HandlePasteByte(byte);
      }
      continue;
    }
    wint_t key = 0;
    errno = 0;
    int kind = wget_wch(stdscr, &key);
    if (kind == ERR) {
      HandleNoKey();
      WaitForInput();
      continue;
    }
    HandleKey(window, kind == KEY_CODE_YES, key);
  }
}

void TtyHost::WaitForInput() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  int ready = ppoll(&input, 1, pasting_ ? &kPasteSilence : nullptr, signals_->WaitMask());
  if (ready == 0 && pasting_ && !stack_.empty()) EndPaste(*stack_.back());
  if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) hung_up_ = true;
}

void TtyHost::HandleNoKey() {
  if (signals_->Pending()) return;
  if (errno != EIO && !hung_up_) return;  // nothing there yet
  Restore();
  throw RunAborted{128 + SIGHUP, "host_lost", {}, "the terminal went away"};
}

TtyHost::Escape TtyHost::ReadEscape() {
  // Byte by byte, not decoded in the locale: in Shift_JIS the byte '~' is
  // U+203E, and no sequence ending in it would be known.
  wtimeout(stdscr, 0);
  int next = wgetch(stdscr);
  Escape escape{Escape::kOther};
  if (next == ERR) {
    escape.kind = Escape::kAlone;
  } else if (next >= KEY_MIN) {
    escape.kind = next == KEY_F(4) ? Escape::kAltF4 : IsMenuFunctionKey(next) ? Escape::kMenu : Escape::kOther;
  } else if (next == ' ') {
    escape.kind = Escape::kAltSpace;
  } else if (next == kEscape) {
    escape.kind = Escape::kAlone;
  } else if (next == 'O') {
    // SS3 and one final byte: a key the terminal description lacks.
    wtimeout(stdscr, kSequenceWaitMs);
    wgetch(stdscr);
  } else if (next == '[') {
    // Parameters and intermediates up to the final byte; its bytes must
    // not end up typed into the edit box.
    wtimeout(stdscr, kSequenceWaitMs);
    std::string parameters;
    while ((next = wgetch(stdscr)) != ERR && next < KEY_MIN && (next < 0x40 || next > 0x7E)) {
      if (parameters.size() < 32) parameters += static_cast<char>(next);
    }
    if (next != ERR && next < KEY_MIN) {
      std::string sequence = parameters + static_cast<char>(next);
      int row = 0, column = 0;
      char final_byte = 0;
      if (sequence == "200~") escape.kind = Escape::kPasteStart;
      else if (sequence == "201~") escape.kind = Escape::kPasteEnd;
      else if (sequence == "1;3S") escape.kind = Escape::kAltF4;
      // Shift+F10, the Menu key (F16 on vt220 and the Linux console), and
      // Shift+F10 on the Linux console (F20).
      else if (sequence == "21;2~" || sequence == "29~" || sequence == "34~") escape.kind = Escape::kMenu;
      else if (std::sscanf(sequence.c_str(), "%d;%d%c", &row, &column, &final_byte) == 3 && final_byte == 'R') {
        escape.kind = Escape::kCursorReport;
        escape.row = row;
        escape.column = column;
      }
    }
  }
  nodelay(stdscr, TRUE);
  return escape;
}

void TtyHost::HandleKey(DialogWindow& window, bool function_key, wint_t key) {
  if (function_key && key == KEY_RESIZE) {
    dirty_ = true;
    return;
  }
  if (!function_key && key == kEscape) {
    HandleEscape(window, ReadEscape());
    return;
  }
  if (function_key && key == KEY_MOUSE) {
    HandleMouse(window);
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
  CellSize needed;
  if (ScreenTooSmall(&needed)) return;  // nothing else acts on what cannot be seen

  if ((function_key && IsMenuFunctionKey(key)) || (!function_key && key == kNoBreakSpace)) {
    OpenMenu(window);
    return;
  }
  if (function_key && key == KEY_F(52)) {  // Alt+F4 where the description knows it
    window.PressCloseBox();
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

void TtyHost::HandleEscape(DialogWindow& window, const Escape& escape) {
  switch (escape.kind) {
    case Escape::kCursorReport:
      TakeCursorReport(escape);
      return;
    case Escape::kPasteStart:
      StartPaste(window);
      return;
    case Escape::kPasteEnd:
      EndPaste(window);
      return;
    case Escape::kOther:
      return;
    default:
      break;
  }
  if (menu_window_) {
    // Esc, Alt+Space or a menu key again: each closes the menu.
    menu_window_ = nullptr;
    dirty_ = true;
    if (escape.kind == Escape::kAltF4) window.PressCloseBox();
    return;
  }
  if (escape.kind == Escape::kAlone) {
    window.PressEscape();
    return;
  }
  CellSize needed;
  if (ScreenTooSmall(&needed)) return;
  if (escape.kind == Escape::kAltF4)
    window.PressCloseBox();
  else
    OpenMenu(window);
}

void TtyHost::HandleMouse(DialogWindow& window) {
  // curses hands out the latest report first: a press and its release read
  // together come back reversed.
  std::vector<MEVENT> events;
  MEVENT event{};
  while (events.size() < 16 && getmouse(&event) == OK) events.insert(events.begin(), event);
  for (const MEVENT& report : events) {
    if (window.HasEnded() || (stack_.empty() || stack_.back() != &window)) return;
    HandleMouseReport(window, CellPoint{report.x, report.y}, report.bstate & BUTTON1_PRESSED,
                      report.bstate & BUTTON1_RELEASED);
  }
}

void TtyHost::HandleMouseReport(DialogWindow& window, CellPoint point, bool pressed, bool released) {
  if (!pressed && !released) return;
  CellSize needed;
  if (ScreenTooSmall(&needed)) return;
  // A click is a press and a release on the same thing, as on the desktop:
  // sliding off a button before letting go presses nothing.
  if (menu_window_) {
    int item = MenuItemAt(*menu_window_, point);
    if (pressed) {
      mouse_pressed_ = item;
      return;
    }
    if (item >= 0 && item == mouse_pressed_ && MenuItemEnabled(*menu_window_, item)) {
      UINT command = menu_window_->SystemMenu().Items()[item].id;
      menu_window_ = nullptr;
      dirty_ = true;
      window.ChooseSystemCommand(command);
    } else if (!InMenu(*menu_window_, point)) {
      menu_window_ = nullptr;
      dirty_ = true;
    }
    mouse_pressed_ = -1;
    return;
  }
  int index = ControlAt(window, point);
  if (pressed) {
    mouse_pressed_ = index;
    if (index >= 0 && window.Controls()[index].control->IsLineEdit()) {
      window.SetFocusIndex(index);
      dirty_ = true;
    }
    return;
  }
  int was_pressed = mouse_pressed_;
  mouse_pressed_ = -1;
  if (index < 0 || index != was_pressed) return;
  const ControlTemplate& control = *window.Controls()[index].control;
  if (!control.IsPushButton()) return;
  dirty_ = true;
  window.PushButton(control.id);
}

void TtyHost::StartPaste(DialogWindow& window) {
  (void)window;
  pasting_ = true;
  paste_line_ended_ = false;
  paste_bytes_.clear();
}

void TtyHost::HandlePasteByte(int byte) {
  if (paste_line_ended_) return;
  if (byte == '\r' || byte == '\n' || byte == KEY_ENTER) {
    // A single-line box keeps what comes before the first line break.
    paste_line_ended_ = true;
  } else if (byte >= 0 && byte <= 0xFF && paste_bytes_.size() < kEditLimit * MB_LEN_MAX) {
    paste_bytes_.push_back(static_cast<char>(byte));
  }
}

void TtyHost::EndPaste(DialogWindow& window) {
  if (!pasting_) return;
  pasting_ = false;
  // The locale's characters; what does not decode becomes U+FFFD (a '?' in
  // the program's text), controls are dropped.
  std::u32string pasted;
  std::mbstate_t state{};
  for (size_t at = 0; at < paste_bytes_.size();) {
    wchar_t character = 0;
    size_t length = std::mbrtowc(&character, paste_bytes_.data() + at, paste_bytes_.size() - at, &state);
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
      state = std::mbstate_t{};
      character = L'\uFFFD';
      length = 1;
    } else if (length == 0) {
      length = 1;
    }
    at += length;
    if (IsTypedCharacter(false, static_cast<wint_t>(character))) pasted.push_back(static_cast<char32_t>(character));
  }
  paste_bytes_.clear();
  paste_bytes_.shrink_to_fit();
  // Outside an edit box, or over a menu, a paste does nothing at all.
  if (!menu_window_ && !window.IsIconic() && FocusedLineEdit(window)) {
    CellSize needed;
    if (!ScreenTooSmall(&needed)) InsertText(window, pasted);
  }
  dirty_ = true;
}

void TtyHost::InsertText(DialogWindow& window, std::u32string_view typed) {
  const ControlTemplate* control = FocusedLineEdit(window);
  if (!control) return;
  TtyWindowData& data = DataOf(window);
  SyncEdit(window);
  if (!data.edit.Insert(typed)) return;
  window.TypeText(control->id, text::Utf8ToCp932(text::EncodeUtf8(data.edit.Text())));
  // Show what the program now holds: a character CP932 lacks is a '?'.
  data.edit_cp932 = window.ControlText(control->id);
  data.edit.ReplaceTextKeepingCaret(text::DecodeUtf8(text::Cp932ToUtf8(data.edit_cp932)));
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
    InsertText(window, std::u32string(1, static_cast<char32_t>(key)));
    return;
  }
  if (!changed) return;
  window.TypeText(id, text::Utf8ToCp932(text::EncodeUtf8(edit.Text())));
  data.edit_cp932 = window.ControlText(id);
  edit.ReplaceTextKeepingCaret(text::DecodeUtf8(text::Cp932ToUtf8(data.edit_cp932)));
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
    if (IsMenuFunctionKey(key)) {
      menu_window_ = nullptr;
      return;
    }
    switch (key) {
      case KEY_UP: MoveMenuSelection(window, -1); break;
      case KEY_DOWN: MoveMenuSelection(window, 1); break;
      case KEY_F(52):
        menu_window_ = nullptr;
        window.PressCloseBox();
        break;
      case KEY_ENTER:
        if (menu_selected_ >= 0) pick(menu_selected_);
        break;
      default: break;
    }
    return;
  }
  if (key == kCtrlC) {
    menu_window_ = nullptr;
    window.PressEscape();
    return;
  }
  if (key == kNoBreakSpace) {
    menu_window_ = nullptr;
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
    MenuLabel label = ParseMenuLabel(text::DecodeUtf8(text::Cp932ToUtf8(items[index].text)));
    if (label.access_index < 0) continue;
    if (std::towlower(label.text[label.access_index]) == std::towlower(static_cast<wint_t>(key))) {
      pick(index);
      return;
    }
  }
}

}  // namespace tty
}  // namespace lvrd
