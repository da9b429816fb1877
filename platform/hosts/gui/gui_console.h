// The console of a command run under the gui host: a window captioned with
// the command that shows its standard output and error as they come.
//
// Implements: 80 columns by 25 lines of IPAGothic at the screen's
// resolution, light grey on black, long lines wrapped, scrolled to the last
// line as output arrives (a scroll bar to look back), bytes that are not
// UTF-8 shown as U+FFFD, CR LF as one line break; no buttons, and neither
// the close box nor Esc do anything; it goes away when the command ends.
// After the display is lost it does nothing and the command runs on.
// Does not implement: input to the command, colours, cursor movement (escape
// sequences are shown as they come), resizing.
#pragma once

#include <memory>
#include <string>

#include "platform/window/host.h"

class Fl_Double_Window;
class Fl_Text_Buffer;
class Fl_Text_Display;

namespace lvrd::gui {

class GuiConsole : public ChildConsole {
 public:
  explicit GuiConsole(double dpi);
  ~GuiConsole() override;

  void Open(std::string_view command) override;
  void Show(std::string_view bytes) override;
  int EventDescriptor() const override;
  void ProcessEvents() override;
  void Close() override;

 private:
  double dpi_;
  std::string caption_;
  std::string pending_;  // the start of a character cut off by the pipe
  std::unique_ptr<Fl_Text_Buffer> buffer_;
  std::unique_ptr<Fl_Double_Window> window_;
  Fl_Text_Display* display_ = nullptr;  // owned by window_
};

}  // namespace lvrd::gui
