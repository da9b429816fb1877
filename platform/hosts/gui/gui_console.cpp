// The console window of a running command; see gui_console.h for what is
// and is not implemented.
#include "platform/hosts/gui/gui_console.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/hosts/gui/gui_desktop.h"
#include "platform/hosts/gui/gui_display.h"
#include "platform/hosts/gui/gui_fonts.h"
#include "platform/text/cell_width.h"
#include "platform/text/utf8.h"

namespace lvrd::gui {
namespace {

constexpr int kColumns = 80;
constexpr int kLines = 25;
constexpr int kMargin = 4;
// What a window manager's frame takes round the window, at most: a console
// shrunk to a small screen still has its frame on it.
constexpr int kFrameWidth = 16, kFrameHeight = 48;
constexpr int kTabStop = 8;
// What is kept to scroll back to; older output goes.
constexpr int kKeptBytes = 1 << 20;

// Length of an unfinished character at the end of `bytes`, which the next
// piece of output completes.
size_t CutOffCharacter(const std::string& bytes) {
  size_t size = bytes.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    auto lead = static_cast<unsigned char>(bytes[size - back]);
    if (lead < 0xC2 || lead > 0xF4) continue;
    size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return length > back ? back : 0;
  }
  return 0;
}

// Text the display can show: valid UTF-8, line feeds only.
std::string Printable(std::string_view bytes) {
  std::string text = text::EncodeUtf8(text::DecodeUtf8(bytes));
  std::string shown;
  shown.reserve(text.size());
  for (char c : text)
    if (c != '\r') shown += c;
  return shown;
}

// The close box, Esc and Alt+F4 close the console and with it what runs in
// it; a fixed-size window has no full screen.
class ConsoleWindow : public Fl_Double_Window {
 public:
  ConsoleWindow(GuiConsole& console, int width, int height) : Fl_Double_Window(width, height), console_(console) {
    callback([](Fl_Widget*, void* self) { static_cast<ConsoleWindow*>(self)->console_.RequestClose(); }, this);
  }
  int handle(int event) override {
    if (event == FL_FULLSCREEN) {
      if (fullscreen_active()) fullscreen_off();
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }
  GuiConsole& Console() { return console_; }

 private:
  GuiConsole& console_;
};

}  // namespace

bool HandleConsoleEvent(int event, Fl_Window* window) {
  auto* console = dynamic_cast<ConsoleWindow*>(window);
  if (!console) return false;
  bool close = event == FL_CLOSE;
  if (event == FL_KEYBOARD) {
    int key = Fl::event_key();
    close = key == FL_Escape || (key == FL_F + 4 && (Fl::event_state() & FL_ALT));
  }
  if (!close) return false;
  console->Console().RequestClose();
  return true;
}

GuiConsole::GuiConsole(double dpi) : dpi_(dpi) {}

GuiConsole::~GuiConsole() {
  if (wake_set_ >= 0) close(wake_set_);
}

ConsoleSize FitConsole(int cell_width, int line_height, int scrollbar, int screen_width, int screen_height) {
  ConsoleSize size;
  int room_width = screen_width - kFrameWidth - 2 * kMargin - scrollbar;
  int room_height = screen_height - kFrameHeight - 2 * kMargin;
  size.columns = std::max(1, std::min(kColumns, cell_width > 0 ? room_width / cell_width : kColumns));
  size.lines = std::max(1, std::min(kLines, line_height > 0 ? room_height / line_height : kLines));
  size.width = size.columns * cell_width + 2 * kMargin + scrollbar;
  size.height = size.lines * line_height + 2 * kMargin;
  return size;
}

std::string BreakAtColumns(std::string_view utf8, int columns, int& column) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 64);
  for (char32_t c : text::DecodeUtf8(utf8)) {
    if (c == U'\n') {
      out += '\n';
      column = 0;
      continue;
    }
    int width = c == U'\t' ? kTabStop - column % kTabStop : std::max(0, text::CharWidth(c));
    if (column + width > columns && column > 0) {
      out += '\n';
      column = 0;
      if (c == U'\t') continue;
    }
    out += text::EncodeUtf8(std::u32string(1, c));
    column += width;
  }
  return out;
}

void GuiConsole::Open(std::string_view command) {
  pending_.clear();
  column_ = 0;
  close_requested_ = false;
  if (DisplayLost()) return;
  caption_ = std::string(command);
  DialogFont font = ConsoleFont(dpi_);
  fl_font(font.face, font.size);
  int cell_width = static_cast<int>(fl_width("M") + 0.5);
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h, 0);
  ConsoleSize size = FitConsole(cell_width, fl_height(), Fl::scrollbar_size(), w, h);
  columns_ = size.columns;
  int width = size.width, height = size.height;

  buffer_ = std::make_unique<Fl_Text_Buffer>();
  window_ = std::make_unique<ConsoleWindow>(*this, width, height);
  window_->label(caption_.c_str());
  window_->xclass("lvrd_install");
  window_->color(FL_BLACK);
  display_ = new Fl_Text_Display(0, 0, width, height);
  display_->box(FL_FLAT_BOX);
  display_->color(FL_BLACK);
  display_->textcolor(fl_rgb_color(0xC0, 0xC0, 0xC0));
  display_->textfont(font.face);
  display_->textsize(font.size);
  display_->buffer(buffer_.get());
  // A console breaks its lines at the last column, whatever the text; the
  // breaks are made as the output comes, not by the display.
  display_->wrap_mode(Fl_Text_Display::WRAP_NONE, 0);
  // No line is wider than the window: no scroll bar to scroll sideways.
  display_->scrollbar_align(FL_ALIGN_RIGHT);
  window_->end();
  window_->resizable(nullptr);
  window_->position(x + (w - width) / 2, y + (h - height) / 2);
  ShowOnDesktop(*window_, WindowKind::Console, true);
  Fl::flush();
  if (shown_) shown_(true);
}

std::string GuiConsole::Output() const {
  if (!buffer_) return std::string();
  char* text = buffer_->text();
  std::string output = text ? text : "";
  free(text);
  return output;
}

Fl_Window* GuiConsole::Window() const { return window_.get(); }

void GuiConsole::Show(std::string_view bytes) {
  if (!window_ || DisplayLost()) return;
  pending_.append(bytes);
  size_t cut = CutOffCharacter(pending_);
  std::string text = Printable(std::string_view(pending_).substr(0, pending_.size() - cut));
  pending_.erase(0, pending_.size() - cut);
  if (text.empty()) return;
  text = BreakAtColumns(text, columns_, column_);
  buffer_->append(text.c_str());
  if (buffer_->length() > kKeptBytes)
    buffer_->remove(0, buffer_->line_end(buffer_->length() - kKeptBytes) + 1);
  display_->insert_position(buffer_->length());
  display_->show_insert_position();
}

int GuiConsole::EventDescriptor() const {
  if (DisplayLost() || !fl_display) return -1;
  int display = ConnectionNumber(fl_display);
  std::vector<int> wanted = also_ ? also_() : std::vector<int>();
  if (wanted.empty() && wake_set_ < 0) return display;
  wanted.push_back(display);
  if (wake_set_ < 0) wake_set_ = epoll_create1(EPOLL_CLOEXEC);
  if (wake_set_ < 0) return display;
  for (int fd : in_wake_set_)
    if (std::find(wanted.begin(), wanted.end(), fd) == wanted.end()) epoll_ctl(wake_set_, EPOLL_CTL_DEL, fd, nullptr);
  for (int fd : wanted) {
    if (std::find(in_wake_set_.begin(), in_wake_set_.end(), fd) != in_wake_set_.end()) continue;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(wake_set_, EPOLL_CTL_ADD, fd, &event);
  }
  in_wake_set_ = std::move(wanted);
  return wake_set_;
}

void GuiConsole::ProcessEvents() {
  if (!DisplayLost()) Fl::check();
}

void GuiConsole::RequestClose() {
  if (close_requested_ || !window_) return;
  close_requested_ = true;
  // The window goes at once; the command is ended by whoever runs it.
  window_->hide();
  if (!DisplayLost()) Fl::flush();
}

void GuiConsole::Close() {
  pending_.clear();
  if (!window_) return;
  if (shown_) shown_(false);
  // After the display was lost these talk to nobody, which Xlib allows.
  window_->hide();
  window_.reset();
  display_ = nullptr;
  buffer_.reset();
  if (!DisplayLost()) Fl::flush();
}

}  // namespace lvrd::gui
