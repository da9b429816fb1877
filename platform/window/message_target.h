// What receives a dialog's messages: the program's window. The window layer
// sends through this and never sees the framework's classes.
#pragma once

#include "platform/window/window_types.h"

namespace lvrd {

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) = 0;
};

}  // namespace lvrd
