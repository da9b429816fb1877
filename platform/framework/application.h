// The runner: what the framework's start-up does before and after the
// program's InitInstance. It chooses the host, opens the transcript and the
// record file, connects them, the host and the system services to the run
// (one RunContext), runs the application object `main` hands it, and ends
// the transcript with what the program says of the run's end
// (CWinApp::Outcome) or what cut it short (RunAborted).
#pragma once

#include <string>
#include <vector>

#include "platform/framework/command_options.h"
#include "platform/window/host.h"

class CWinApp;

namespace lvrd {

class ResourceModule;

struct RunOptions {
  // The program's module: its dialogs, icons and strings.
  const ResourceModule* resources = nullptr;
  // The program's version, for the transcript's start record.
  std::string version;
  ProgramAbout about;
  // When LVRD_UI is unset, the first that can run here and starts.
  std::vector<HostEntry> hosts;
};

// Exit status: 0 the program's run succeeded (or --help, --version), 1 any
// other end of it, 2 no usable host, an unopenable transcript or record file,
// or two of the answer, transcript and record files that are one; 64 a wrong
// command line; 64-66 answer-file faults; 74 a failed write to the transcript
// or record; 128+N ended by signal N.
int RunApplication(CWinApp& app, int argc, char** argv, const RunOptions& options);

}  // namespace lvrd
