/*
 * Holds one run. Constructing a RunContext makes it the run in progress and installs system
 * services whose command watcher is its CommandLink; destruction restores the run that was in
 * progress before, so runs must end in reverse order of starting. The CommandLink hands the
 * terminal to each child through the host, sends output to the host's console, and records results
 * for the transcript and for later notes. A signal that arrived meanwhile ends the run.
 */
#include "platform/framework/run_context.h"

#include <string>

#include "platform/record/recorder.h"
#include "platform/record/transcript.h"
#include "platform/system/command_interpreter.h"
#include "platform/text/cp932.h"

namespace lvrd {
namespace {

// The innermost live RunContext, or null; outer_ keeps the one it hid.
RunContext* in_progress = nullptr;

// Takes the services by value, so the caller's copy keeps its own watcher.
SystemServices WithWatcher(SystemServices services, CommandWatcher& watcher) {
  services.watcher = &watcher;
  return services;
}

}  // namespace

CommandLink::CommandLink(Host& host, Transcript* transcript)
    : host_(host), console_(host.CommandConsole()), transcript_(transcript) {}

void CommandLink::ChildStarting() { host_.ChildStarting(); }
void CommandLink::ChildEnded() { host_.ChildEnded(); }
void CommandLink::OutputStarted(std::string_view command) { console_->Open(command); }
void CommandLink::Output(std::string_view bytes) { console_->Show(bytes); }
int CommandLink::WakeDescriptor() const { return console_->EventDescriptor(); }
void CommandLink::ProcessEvents() { console_->ProcessEvents(); }
bool CommandLink::CloseRequested() const { return console_->CloseRequested(); }
void CommandLink::OutputEnded() { console_->Close(); }

void CommandLink::CommandRan(std::string_view command, const CommandResult& result) {
  // Commands arrive as CP932 bytes; notes and the transcript get UTF-8.
  std::string utf8 = text::Cp932ToUtf8(command);
  if (transcript_)
    transcript_->CommandRan(utf8, result.status, result.start_error ? ErrorName(result.start_error) : "");
  // Any nonzero status leaves a note such as "cmd: <description>" for the user to read later.
  if (result.status != 0) notes_.push_back(utf8 + ": " + DescribeResult(result));
  // Throws only after the transcript line and the note are written, so the ending command is on
  // record.
  if (result.interrupted_by != 0) {
    const char* name = SignalName(result.interrupted_by);
    throw SignalEnd(result.interrupted_by, std::string("ended by SIG") + (name ? name : "?") + " after \"" +
                                               utf8 + "\" " + DescribeResult(result));
  }
}

RunContext::RunContext(CWinApp* app, Host& host, const ResourceModule& resources, const SystemServices& services,
                       Transcript* transcript, Recorder* recorder)
    : app_(app),
      windows_{host, resources, observers_},
      commands_(host, transcript),
      services_(WithWatcher(services, commands_)),
      outer_(in_progress) {
  // Observers are added in this order, transcript before recorder.
  if (transcript) observers_.Add(*transcript);
  if (recorder) observers_.Add(*recorder);
  in_progress = this;
}

RunContext::~RunContext() { in_progress = outer_; }

RunContext* RunContext::InProgress() { return in_progress; }

}  // namespace lvrd
