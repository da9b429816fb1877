// The runner: what the framework's start-up does before and after the
// program's InitInstance. It chooses the host, opens the transcript and the
// record file, connects them and the host to the run, runs the application
// object and derives the exit status and the reason the run ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window/host.h"

namespace lvrd {

class ResourceModule;

// A dialog whose showing names how a run ended, for the transcript's end
// record: the last one shown that matches wins.
struct EndReason {
  int idd;
  // CP932 text the dialog's edit box must hold when it opens; any text if unset.
  std::optional<std::string> text;
  std::string reason;
};

struct RunOptions {
  const ResourceModule* resources = nullptr;
  // The program's version, for the transcript's start record.
  std::string version;
  // Showing this dialog means the run succeeded (exit status 0).
  int success_dialog = 0;
  std::vector<EndReason> end_reasons;
  // The reason when no row of end_reasons matched.
  std::string default_reason;
  // Tried in order when LVRD_UI is unset: answers, gui, tty.
  std::vector<HostEntry> hosts;
};

// Exit status: 0 the success dialog was shown, 1 any other end, 2 no usable
// host, an unopenable transcript or record file, or two of the answer,
// transcript and record files that are one; 64-66 answer-file faults; 74 a
// failed write to the transcript or record; 128+N ended by signal N.
int RunApplication(int argc, char** argv, const RunOptions& options);

}  // namespace lvrd
