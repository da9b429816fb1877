// What becomes of the X connection. Once the server has gone away Xlib
// drops every request and no event ever comes: nothing may wait for the
// display any more, and the run ends as soon as nothing else (a running
// command) has to finish first.
#pragma once

#include <X11/Xlib.h>

namespace lvrd::gui {

// From now on a lost connection to `display` is noted, and a failed request
// survived, instead of ending the process as Xlib would do by itself.
void WatchDisplay(Display* display);

// True once the connection is gone.
bool DisplayLost();

}  // namespace lvrd::gui
