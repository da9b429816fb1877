#include "platform/framework/application.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/framework/recorder.h"
#include "platform/framework/resources.h"
#include "platform/framework/transcript.h"
#include "platform/framework/winapp.h"
#include "platform/system/system_services.h"

namespace lvrd {
namespace {

int success_dialog = 0;
bool success_shown = false;

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string BaseName(const char* path) {
  if (!path || !*path) return "lvrd_install";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

const HostEntry* FindHost(const RunOptions& options, const std::string& name) {
  for (const HostEntry& entry : options.hosts)
    if (name == entry.name) return &entry;
  return nullptr;
}

// Returns the host, or null after telling the user why (status in `error`).
std::unique_ptr<Host> ChooseHost(const RunOptions& options, HostStartError& error) {
  std::string wanted = EnvironmentVariable("LVRD_UI");
  if (!wanted.empty()) {
    const HostEntry* entry = FindHost(options, wanted);
    if (!entry) {
      bool known = wanted == "gui" || wanted == "tty" || wanted == "answers";
      error.message = known ? "LVRD_UI=" + wanted + ": this host is not available in this build"
                            : "LVRD_UI=" + wanted + ": unknown host (use gui, tty or answers)";
      error.status = 2;
      return nullptr;
    }
    return entry->create(error);
  }
  if (!EnvironmentVariable("LVRD_ANSWERS").empty()) {
    if (const HostEntry* entry = FindHost(options, "answers")) return entry->create(error);
  }
  if (const HostEntry* entry = FindHost(options, "gui")) {
    HostStartError probe;
    if (auto host = entry->create(probe)) return host;
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (const HostEntry* entry = FindHost(options, "tty")) return entry->create(error);
  }
  error.message =
      "no way to show dialogs: no X display, no terminal and no answer file "
      "(set LVRD_ANSWERS, or LVRD_UI=gui|tty)";
  error.status = 2;
  return nullptr;
}

}  // namespace

void NoteDialogShown(int idd) {
  if (idd == success_dialog && success_dialog != 0) success_shown = true;
}

int RunApplication(int argc, char** argv, const RunOptions& options) {
  // The command line is ignored, as the program has no options.
  (void)argc;
  const std::string program = BaseName(argv ? argv[0] : nullptr);
  auto fail = [&](const std::string& message, int status) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return status;
  };

  CWinApp* app = AfxGetApp();
  if (!app) return fail("no application object", 2);
  if (app->m_pszAppName.empty()) app->m_pszAppName = program;
  SetCurrentResources(options.resources);
  success_dialog = options.success_dialog;
  success_shown = false;

  std::string transcript_path = EnvironmentVariable("LVRD_TRANSCRIPT");
  if (!transcript_path.empty() && !CurrentTranscript().Open(transcript_path))
    return fail("cannot open the transcript " + transcript_path + ": " + std::strerror(errno), 2);
  std::string record_path = EnvironmentVariable("LVRD_RECORD");
  if (!record_path.empty() && !CurrentRecorder().Open(record_path))
    return fail("cannot open the record file " + record_path + ": " + std::strerror(errno), 2);

  InstallRealSystemServices();

  HostStartError error;
  std::unique_ptr<Host> host = ChooseHost(options, error);
  if (!host) return fail(error.message, error.status);
  SetCurrentHost(host.get());

  int status;
  try {
    if (app->InitInstance()) {
      // The program asked for a message loop; there are no windows left to
      // run one for, so end as the framework would.
    }
    app->ExitInstance();
    status = success_shown ? 0 : 1;
  } catch (const RunAborted& aborted) {
    status = aborted.status;
  }
  host->RunEnded(status);
  SetCurrentHost(nullptr);
  host.reset();
  CurrentRecorder().Close();
  CurrentTranscript().Close();
  return status;
}

}  // namespace lvrd
