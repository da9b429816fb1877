// Somebody who shows a child's output while it runs, such as a console
// window. When one is set, the command interpreter reads the child's
// standard output and error through pipes, passes every byte on unchanged
// to the installer's own streams, and hands a copy here. The runner connects
// it, so that this layer knows nothing of who is watching.
#pragma once

#include <string_view>

namespace lvrd {

class ChildOutputSink {
 public:
  virtual ~ChildOutputSink() = default;
  // The UTF-8 `command` is about to start.
  virtual void Started(std::string_view command) = 0;
  // The child wrote `bytes` to its standard output or error.
  virtual void Output(std::string_view bytes) = 0;
  // A descriptor to wait on beside the child's output, or -1; Pump is called
  // when it is readable and after output was handed over.
  virtual int WakeDescriptor() const { return -1; }
  virtual void Pump() {}
  // True once the watcher wants the child ended (its window was closed): the
  // child's process group gets SIGHUP, as from a terminal closing, and
  // SIGKILL when it is still there some seconds later.
  virtual bool StopRequested() const { return false; }
  // The child has ended and what it wrote until then has been handed over.
  virtual void Ended() = 0;
};

// The sink of this run, or null: output then goes straight to the
// installer's streams.
ChildOutputSink* CurrentChildOutputSink();
void SetChildOutputSink(ChildOutputSink* sink);

}  // namespace lvrd
