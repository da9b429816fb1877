// Stands in for the gui host in a build without FLTK.
#include "platform/hosts/gui/gui_loader.h"

namespace lvrd {
std::unique_ptr<Host> CreateGuiHost(const ResourceModule& resources, HostStartError& error) {
  (void)resources;
  error = {"LVRD_UI=gui: the gui host is not available in this build (built without FLTK)", 2};
  return nullptr;
}
}  // namespace lvrd
