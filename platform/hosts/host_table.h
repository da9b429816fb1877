// The hosts this build has, in the order of choice when none is named:
// answers (an answer file given), gui (a display given and it opens), tty
// (standard input and output a terminal the full screen can drive), console
// (standard input a terminal). A host that was not built is still listed;
// creating it says it is not available in this build.
#pragma once

#include <vector>

#include "platform/window/host.h"

namespace lvrd {

std::vector<HostEntry> AllHosts();

}  // namespace lvrd
