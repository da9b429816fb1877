// The hosts this build has, in the order they are probed: answers, gui, tty,
// console. A host that was not built is still listed; creating it says it is
// not available in this build.
#pragma once

#include <vector>

#include "platform/window/host.h"

namespace lvrd {

std::vector<HostEntry> AllHosts();

}  // namespace lvrd
