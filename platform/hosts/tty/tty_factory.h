// The tty host's factory, free of curses so that whoever lists the hosts
// needs none. A build without ncursesw has a stand-in
// (absent/tty_absent.cpp) that says so.
#pragma once

#include <memory>

#include "platform/window/host.h"

namespace lvrd {

std::unique_ptr<Host> CreateTtyHost(const ResourceModule& resources, HostStartError& error);

}  // namespace lvrd
