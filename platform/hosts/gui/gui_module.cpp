// The gui module's entry point; the program resolves it by name, so its
// name is kGuiModuleEntry.
#include "platform/hosts/gui/gui_module.h"

#include "platform/hosts/gui/gui_host.h"

extern "C" __attribute__((visibility("default"))) lvrd::Host* lvrd_gui_module_create_host(
    const char* display, const lvrd::IconResource* program_icon, lvrd::HostStartError* error) {
  return lvrd::gui::GuiHost::Create(display, program_icon, *error).release();
}
