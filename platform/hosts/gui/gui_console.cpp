// The console window of a running command; see gui_console.h for what is
// and is not implemented.
#include "platform/hosts/gui/gui_console.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/hosts/gui/gui_desktop.h"
#include "platform/hosts/gui/gui_display.h"
#include "platform/hosts/gui/gui_fonts.h"
#include "platform/text/utf8.h"

namespace lvrd::gui {
namespace {

constexpr int kColumns = 80;
constexpr int kLines = 25;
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

// Neither the close box nor Esc ends a running command, and a fixed-size
// window has no full screen.
class ConsoleWindow : public Fl_Double_Window {
 public:
  ConsoleWindow(int width, int height) : Fl_Double_Window(width, height) {
    callback([](Fl_Widget*, void*) {});
  }
  int handle(int event) override {
    if (event == FL_FULLSCREEN) {
      if (fullscreen_active()) fullscreen_off();
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }
};

}  // namespace

GuiConsole::GuiConsole(double dpi) : dpi_(dpi) {}

GuiConsole::~GuiConsole() = default;

void GuiConsole::Open(std::string_view command) {
  pending_.clear();
  if (DisplayLost()) return;
  caption_ = std::string(command);
  DialogFont font = ConsoleFont(dpi_);
  fl_font(font.face, font.size);
  int cell_width = static_cast<int>(fl_width("M") + 0.5);
  int line_height = fl_height();
  const int margin = 4;
  int width = kColumns * cell_width + 2 * margin + Fl::scrollbar_size();
  int height = kLines * line_height + 2 * margin;

  buffer_ = std::make_unique<Fl_Text_Buffer>();
  window_ = std::make_unique<ConsoleWindow>(width, height);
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
  display_->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
  window_->end();
  window_->resizable(nullptr);
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h, 0);
  window_->position(x + (w - width) / 2, y + (h - height) / 2);
  ShowOnDesktop(*window_, WindowKind::Console, true);
  Fl::flush();
}

void GuiConsole::Show(std::string_view bytes) {
  if (!window_ || DisplayLost()) return;
  pending_.append(bytes);
  size_t cut = CutOffCharacter(pending_);
  std::string text = Printable(std::string_view(pending_).substr(0, pending_.size() - cut));
  pending_.erase(0, pending_.size() - cut);
  if (text.empty()) return;
  buffer_->append(text.c_str());
  if (buffer_->length() > kKeptBytes)
    buffer_->remove(0, buffer_->line_end(buffer_->length() - kKeptBytes) + 1);
  display_->insert_position(buffer_->length());
  display_->show_insert_position();
}

int GuiConsole::EventDescriptor() const { return DisplayLost() || !fl_display ? -1 : ConnectionNumber(fl_display); }

void GuiConsole::ProcessEvents() {
  if (!DisplayLost()) Fl::check();
}

void GuiConsole::Close() {
  pending_.clear();
  if (!window_) return;
  // After the display was lost these talk to nobody, which Xlib allows.
  window_->hide();
  window_.reset();
  display_ = nullptr;
  buffer_.reset();
  if (!DisplayLost()) Fl::flush();
}

}  // namespace lvrd::gui
