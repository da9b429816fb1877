// The gui host lives in a module of its own, loaded only when a dialog is to
// be shown on a display: the program itself then needs no X11 libraries,
// and a server without them still runs the tty and answers hosts.
#pragma once

#include "platform/framework/application.h"

// File name of the module, looked for next to the program.
#define LVRD_GUI_MODULE_NAME "lvrd_install_gui.so"
// Its one entry point: a new gui host, or null after filling `error`.
#define LVRD_GUI_MODULE_ENTRY "lvrd_gui_module_create_host"
using GuiModuleEntry = lvrd::Host* (*)(lvrd::HostStartError* error);
