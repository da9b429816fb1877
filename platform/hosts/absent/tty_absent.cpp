// Stands in for the tty host in a build without ncursesw.
#include "platform/hosts/tty/tty_factory.h"

namespace lvrd {
std::unique_ptr<Host> CreateTtyHost(const ResourceModule& resources, HostStartError& error) {
  (void)resources;
  error = {"LVRD_UI=tty: the tty host is not available in this build (built without ncursesw)", 2};
  return nullptr;
}
}  // namespace lvrd
