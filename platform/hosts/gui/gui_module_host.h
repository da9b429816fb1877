// The gui host as the program sees it: lvrd::Host and its ChildConsole over
// the module's table, and the program's table the module calls back.
#pragma once

#include <memory>

#include "platform/hosts/gui/gui_module_abi.h"
#include "platform/window/host.h"

namespace lvrd {

// A host from `module` (whose version and size the loader has checked) on
// the X display `display`, showing the dialogs and icons of `resources`, or
// null after filling `error`.
std::unique_ptr<Host> CreateModuleHost(const lvrd_gui_module& module, const ResourceModule& resources,
                                       const char* display, HostStartError& error);

}  // namespace lvrd
