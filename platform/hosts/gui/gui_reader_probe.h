// Whether a screen reader wants programs on the accessibility bus, asked
// before anything of the bridge is loaded: the session bus's org.a11y.Bus
// answers with its org.a11y.Status properties IsEnabled and
// ScreenReaderEnabled (the bus launcher keeps them in step with the desktop's
// own setting). A few D-Bus messages over the socket, written here, so that
// a window nobody reads loads no D-Bus library.
#pragma once

#include <string>

namespace lvrd::gui {

struct ReaderProbe {
  bool wanted = false;
  std::string why;  // when not wanted: no bus, no launcher, switched off...
};

// Asks the session bus at `address` (DBUS_SESSION_BUS_ADDRESS), giving up
// after `timeout_ms`. The launcher is not started for the question: without
// it running no reader is listening.
ReaderProbe ProbeReader(const char* address, int timeout_ms);

}  // namespace lvrd::gui
