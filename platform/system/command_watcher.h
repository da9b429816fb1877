// Whoever takes part while the installer runs a command: the host that
// hands its terminal to the child, a console window that shows the child's
// output, the transcript that gets the run line. The runner sets one for
// the length of a run (SystemServices::watcher); this layer only calls it,
// so it knows nothing of who is watching.
#pragma once

#include <string_view>

#include "platform/system/command_interpreter.h"

namespace lvrd {

class CommandWatcher {
 public:
  virtual ~CommandWatcher() = default;

  // A child is about to use the installer's standard streams (give the
  // terminal back), and has ended (take it again). Not called for a program
  // that is never found.
  virtual void ChildStarting() {}
  virtual void ChildEnded() {}

  // True when the child's output is to be shown as it comes: the
  // interpreter then reads its standard output and error through pipes,
  // passes every byte on unchanged to the installer's own streams and hands
  // a copy to Output. Otherwise the child writes to those streams itself and
  // none of the calls below but CommandRan is made.
  virtual bool WatchesOutput() const { return false; }
  // The child of the UTF-8 `command` has started.
  virtual void OutputStarted(std::string_view command) { (void)command; }
  // The child wrote `bytes` to its standard output or error.
  virtual void Output(std::string_view bytes) { (void)bytes; }
  // A descriptor to wait on beside the child's output, or -1; ProcessEvents
  // is called when it is readable and after output was handed over.
  virtual int WakeDescriptor() const { return -1; }
  virtual void ProcessEvents() {}
  // True once the watcher wants the child ended (its window was closed): the
  // child's process group gets SIGHUP, as from a terminal closing, and
  // SIGKILL when it is still there some seconds later.
  virtual bool CloseRequested() const { return false; }
  // The child has ended and what it wrote until then has been handed over.
  virtual void OutputEnded() {}

  // The CP932 `command` was asked for and has ended or could not start. It
  // may throw RunAborted to end the run there.
  virtual void CommandRan(std::string_view command, const CommandResult& result) {
    (void)command;
    (void)result;
  }
};

}  // namespace lvrd
