// The window on the accessibility bus, switched on only when a screen
// reader asks (see gui_reader_probe.h): then the accessibility module is
// loaded beside the gui module, each shown dialog is offered to it, and its
// GLib main context is served from FLTK's loop (its descriptors and timeout
// join FLTK's wait; nothing polls). Without a reader, or where the module or
// atk-bridge is missing, nothing of it is loaded and the window runs as ever.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/hosts/gui/gui_accessible.h"
#include "platform/hosts/gui/gui_reader_probe.h"

namespace lvrd::gui {

class ConsoleAccess;
class GuiConsole;
class GuiDialogView;
class ViewAccess;

class Accessibility {
 public:
  // Asks the session bus whether a reader listens, and goes on without
  // waiting; the answer is read from FLTK's loop. Null when there is no bus
  // to ask (or NO_AT_BRIDGE=1).
  static std::unique_ptr<Accessibility> AskIfWanted();
  ~Accessibility();

  // `view` is on the screen, on top; `view` is going away.
  // What the module waits to read from now.
  std::vector<int> Descriptors() const;

  // A command's console came up, or is going away.
  void ConsoleShown(GuiConsole& console, bool shown);

  void Opened(GuiDialogView& view);
  void Closed(GuiDialogView& view);

 private:
  Accessibility() = default;
  static void AnswerCame(int fd, void* self);
  static void GiveUp(void* self);
  // No more asking; loads the module and offers it the dialogs shown so far
  // when a reader wants them. When the module cannot join the bus, one line
  // on standard error says why.
  void Decide(bool wanted);
  static void Iterate(void* self);
  static int KeyToReader(void* xevent, void* self);
  void Watch(const AccessibilityWake& wake);

  ReaderQuestion question_;
  int asked_on_ = -1;  // the question's socket while it waits for an answer, or for a reader later
  bool started_ = false;
  AccessibilityCalls calls_{};
  std::vector<std::unique_ptr<ViewAccess>> views_;  // while asking or started
  std::unique_ptr<ConsoleAccess> console_;          // while it is up
  std::vector<std::pair<int, int>> watched_;  // descriptor, FLTK's FL_READ | FL_WRITE
};

}  // namespace lvrd::gui
