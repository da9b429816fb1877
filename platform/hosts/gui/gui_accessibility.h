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

namespace lvrd::gui {

class GuiDialogView;
class ViewAccess;

class Accessibility {
 public:
  // Null when nobody listens or the module cannot join the bus (then one
  // line on standard error says why).
  static std::unique_ptr<Accessibility> StartIfWanted();
  ~Accessibility();

  // `view` is on the screen, on top; `view` is going away.
  void Opened(GuiDialogView& view);
  void Closed(GuiDialogView& view);

 private:
  explicit Accessibility(const AccessibilityCalls& calls);
  static void Iterate(void* self);
  void Watch(const AccessibilityWake& wake);

  AccessibilityCalls calls_;
  std::vector<std::unique_ptr<ViewAccess>> views_;
  std::vector<std::pair<int, int>> watched_;  // descriptor, FLTK's FL_READ | FL_WRITE
};

}  // namespace lvrd::gui
