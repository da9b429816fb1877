// The gui host lives in a module of its own, loaded only when a dialog is to
// be shown on a display: the program itself then needs no X11 libraries,
// and a server without them still runs the tty and answers hosts.
#pragma once

#include "platform/window/host.h"

namespace lvrd {

// File name of the module, looked for next to the program.
inline constexpr char kGuiModuleName[] = "lvrd_install_gui.so";
// Its one entry point, by this name: a new gui host on the display named
// `display` (DISPLAY, checked by the loader) showing `program_icon` (or
// none), or null after filling `error`.
inline constexpr char kGuiModuleEntry[] = "lvrd_gui_module_create_host";
using GuiModuleEntry = Host* (*)(const char* display, const IconResource* program_icon, HostStartError* error);

}  // namespace lvrd
