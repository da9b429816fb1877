// The gui host's factory: loads lvrd_install_gui.so from beside the program
// and creates the host from it. A build without FLTK has a stand-in
// (absent/gui_absent.cpp) that says so.
#pragma once

#include <memory>

#include "platform/window/host.h"

namespace lvrd {

std::unique_ptr<Host> CreateGuiHost(const ResourceModule& resources, HostStartError& error);

}  // namespace lvrd
