// The runner: what the framework's start-up does before and after the
// program's InitInstance. It chooses the host, opens the transcript and the
// record file, runs the application object and derives the exit status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/host.h"

namespace lvrd {

class ResourceModule;

// Why a host could not start, for the user and the exit status.
struct HostStartError {
  std::string message;
  int status = 2;
};

// SDL-style: create() returns null (and says why) when the host cannot run.
struct HostEntry {
  const char* name;
  std::unique_ptr<Host> (*create)(HostStartError& error);
};

struct RunOptions {
  const ResourceModule* resources = nullptr;
  // Showing this dialog means the run succeeded (exit status 0).
  int success_dialog = 0;
  // Tried in order when LVRD_UI is unset: answers, gui, tty.
  std::vector<HostEntry> hosts;
};

// Exit status: 0 the success dialog was shown, 1 any other end, 2 no usable
// host or an unopenable transcript or record file, 64-66 answer-file faults.
int RunApplication(int argc, char** argv, const RunOptions& options);

// Called by DoModal for every dialog it shows.
void NoteDialogShown(int idd);

}  // namespace lvrd
