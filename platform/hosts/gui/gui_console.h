// The console of a command run under the gui host: a window captioned with
// the command that shows its standard output and error as they come.
//
// Implements: 80 columns by 25 lines of IPAGothic at the screen's
// resolution, fewer of either when the screen has no room for them, light
// grey on black, long lines broken at the last column (a wide character
// takes two), tab stops every 8 columns, scrolled to the last line as output
// arrives (a scroll bar to look back), bytes that are not UTF-8 shown as
// U+FFFD, CR LF as one line break; no buttons; its close box, Esc and
// Alt+F4 close it and end the command (CloseRequested); otherwise it goes
// away when the command ends. After the display is lost it does nothing and
// the command runs on.
// Does not implement: input to the command, colours, cursor movement (escape
// sequences are shown as they come), resizing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Fl_Double_Window;
class Fl_Window;
class Fl_Text_Buffer;
class Fl_Text_Display;

namespace lvrd::gui {

// The window's size for a screen (work area) of the given pixels.
struct ConsoleSize {
  int columns = 0, lines = 0;
  int width = 0, height = 0;
};
ConsoleSize FitConsole(int cell_width, int line_height, int scrollbar, int screen_width, int screen_height);

// `utf8` with a line break wherever the next character would pass
// `columns`; `column` is where the last line ends, kept from one piece of
// output to the next.
std::string BreakAtColumns(std::string_view utf8, int columns, int& column);

// A close box, Esc or Alt+F4 on a console window, taken before FLTK, which
// gives none of them to a window beside a modal dialog. True when used.
bool HandleConsoleEvent(int event, Fl_Window* window);

// What the program's command watcher drives, from inside its wait for the
// command: open, show output, wake for X events, close.
class GuiConsole {
 public:
  explicit GuiConsole(double dpi);
  ~GuiConsole();

  // Opens the window, captioned with the UTF-8 `command`.
  void Open(std::string_view command);
  void Show(std::string_view bytes);
  // Where the display's events (and the accessibility bus's) wake the wait.
  int EventDescriptor() const;
  void ProcessEvents();
  bool CloseRequested() const { return close_requested_; }
  void Close();

  // The user closed the window: it goes, and the command is to end.
  void RequestClose();
  // Descriptors besides the display's that are to wake the command's wait
  // (the accessibility bus, which must be answered while a command runs).
  void WakeAlsoFor(std::function<std::vector<int>()> descriptors) { also_ = std::move(descriptors); }
  // Told when the window comes up (true) and goes (false).
  void WatchShown(std::function<void(bool)> shown) { shown_ = std::move(shown); }
  // What a reader reads: the caption, all the output kept, where it is.
  const std::string& Caption() const { return caption_; }
  std::string Output() const;
  Fl_Window* Window() const;

 private:
  double dpi_;
  std::string caption_;
  std::string pending_;  // the start of a character cut off by the pipe
  int columns_ = 80;
  int column_ = 0;  // where the last line shown ends
  bool close_requested_ = false;
  std::unique_ptr<Fl_Text_Buffer> buffer_;
  std::unique_ptr<Fl_Double_Window> window_;
  Fl_Text_Display* display_ = nullptr;  // owned by window_
  std::function<std::vector<int>()> also_;
  std::function<void(bool)> shown_;
  mutable int wake_set_ = -1;  // epoll of the display and `also_`
  mutable std::vector<int> in_wake_set_;
};

}  // namespace lvrd::gui
