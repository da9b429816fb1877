// One run of the program: the host that shows its dialogs, the program's
// resources, the system services its calls reach, who watches it and who
// takes part in its commands. The runner builds one for the program's run;
// tests and the fuzzer build theirs the same way.
//
// While it lives it is the run in progress. The program's own calls name no
// run (AfxGetApp, DoModal of a dialog, GetDriveType): those, and only those,
// find it through RunContext::InProgress() and the system services it put in
// place. Everything below them is handed what it uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/command_watcher.h"
#include "platform/system/system_services.h"
#include "platform/window/dialog_window.h"
#include "platform/window/host.h"
#include "platform/window/run_observer.h"

class CWinApp;

namespace lvrd {

class Recorder;
class Transcript;

// Takes part in each command of the run: the host gives the terminal to the
// child, its console (if it has one) shows the output, the transcript (if
// any) gets the run line, and a signal the installer was sent while the
// child ran ends the run once the child has ended.
class CommandLink : public CommandWatcher {
 public:
  CommandLink(Host& host, Transcript* transcript);

  void ChildStarting() override;
  void ChildEnded() override;

  bool WatchesOutput() const override { return console_ != nullptr; }
  void OutputStarted(std::string_view command) override;
  void Output(std::string_view bytes) override;
  int WakeDescriptor() const override;
  void ProcessEvents() override;
  bool CloseRequested() const override;
  void OutputEnded() override;

  void CommandRan(std::string_view command, const CommandResult& result) override;

  // What the user should read about the commands once the screen is theirs.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  Host& host_;
  ChildConsole* console_;
  Transcript* transcript_;
  std::vector<std::string> notes_;
};

class RunContext {
 public:
  // `services` replace the current ones for the run; a null member keeps
  // what is there. The transcript and the recorder, when given, watch the
  // run in that order.
  RunContext(CWinApp* app, Host& host, const ResourceModule& resources, const SystemServices& services,
             Transcript* transcript = nullptr, Recorder* recorder = nullptr);
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The run in progress, or null outside one.
  static RunContext* InProgress();

  CWinApp* App() const { return app_; }
  Host& RunHost() const { return windows_.host; }
  const ResourceModule& Resources() const { return windows_.resources; }
  // What each dialog of the run is created with.
  const WindowContext& Windows() const { return windows_; }
  RunObservers& Observers() { return observers_; }
  // The run's dialogs now shown, innermost last: the owner of a dialog given
  // no parent.
  std::vector<DialogWindow*>& OpenWindows() { return open_windows_; }
  const std::vector<std::string>& CommandNotes() const { return commands_.Notes(); }

 private:
  CWinApp* app_;
  RunObservers observers_;
  WindowContext windows_;
  CommandLink commands_;
  std::vector<DialogWindow*> open_windows_;
  // After the link, so the link is gone from the services before anything
  // it uses.
  ScopedSystemServices services_;
  RunContext* outer_;
};

}  // namespace lvrd
