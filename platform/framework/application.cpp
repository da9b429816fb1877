#include "platform/framework/application.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/framework/winapp.h"
#include "platform/system/child_output.h"
#include "platform/system/command_interpreter.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "platform/window/dialog_window.h"
#include "platform/window/recorder.h"
#include "platform/window/resources.h"
#include "platform/window/transcript.h"

namespace lvrd {
namespace {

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

struct ChosenHost {
  std::unique_ptr<Host> host;
  std::string name;
};

// Returns no host after saying why in `error`.
ChosenHost ChooseHost(const RunOptions& options, HostStartError& error) {
  std::string wanted = EnvironmentVariable("LVRD_UI");
  if (!wanted.empty()) {
    const HostEntry* entry = FindHost(options, wanted);
    if (!entry) {
      error = {"LVRD_UI=" + wanted + ": unknown host (use gui, tty, console or answers)", 2};
      return {};
    }
    return {entry->create(error), entry->name};
  }
  if (!EnvironmentVariable("LVRD_ANSWERS").empty()) {
    if (const HostEntry* entry = FindHost(options, "answers")) return {entry->create(error), entry->name};
  }
  if (const HostEntry* entry = FindHost(options, "gui")) {
    HostStartError probe;
    if (auto host = entry->create(probe)) return {std::move(host), entry->name};
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const HostEntry* tty = FindHost(options, "tty");
    if (tty) {
      if (auto host = tty->create(error)) return {std::move(host), tty->name};
    }
  }
  // A terminal the full screen cannot drive (TERM unset, dumb or unknown),
  // or one the user answers at while the output goes to a pipe or a file
  // (`lvrd_install | tee log`), still takes plain lines.
  if (isatty(STDIN_FILENO)) {
    if (const HostEntry* console = FindHost(options, "console")) {
      if (auto host = console->create(error)) return {std::move(host), console->name};
    }
    return {};
  }
  error = {"no way to show dialogs: no X display, standard input is not a terminal and there is no answer file "
               "(set LVRD_ANSWERS, or LVRD_UI=console to answer on standard input)",
           2};
  return {};
}

struct NamedFile {
  const char* variable;
  std::string path;
};

// Two of the run's files that are one file would read what the run is
// writing, or overwrite each other: refused before anything is touched.
std::string SameFileConflict(const std::vector<NamedFile>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      const NamedFile& a = files[i];
      const NamedFile& b = files[j];
      if (a.path.empty() || b.path.empty()) continue;
      struct stat sa, sb;
      bool same = a.path == b.path || (stat(a.path.c_str(), &sa) == 0 && stat(b.path.c_str(), &sb) == 0 &&
                                       sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
      if (same)
        return std::string(a.variable) + " and " + b.variable + " name the same file (" + b.path +
               "); nothing was read or written";
    }
  }
  return {};
}

// Follows the dialogs shown: whether the run succeeded, and why it ended.
class RunWatch : public RunObserver {
 public:
  explicit RunWatch(const RunOptions& options) : options_(options), reason_(options.default_reason) {}

  void DialogOpened(const DialogWindow& window) override {
    if (window.Id() == options_.success_dialog && options_.success_dialog != 0) succeeded_ = true;
    const ControlState* edit = window.EditBox();
    std::string text = edit ? edit->text : std::string();
    for (const EndReason& row : options_.end_reasons) {
      if (row.idd == window.Id() && (!row.text || *row.text == text)) {
        reason_ = row.reason;
        break;
      }
    }
  }

  bool Succeeded() const { return succeeded_; }
  const std::string& Reason() const { return reason_; }

 private:
  const RunOptions& options_;
  bool succeeded_ = false;
  std::string reason_;
};

// Connects the command interpreter to the run: the host gives the terminal
// to the child, the transcript gets its run line, and a signal the installer
// was sent while the child ran ends the run once the child has ended.
class CommandLink : public CommandObserver {
 public:
  CommandLink(Host& host, Transcript& transcript) : host_(host), transcript_(transcript) {}

  void ChildStarting() override { host_.SuspendForChild(); }
  void ChildEnded() override { host_.ResumeAfterChild(); }

  void CommandRan(std::string_view command, const CommandResult& result) override {
    std::string utf8 = text::Cp932ToUtf8(command);
    transcript_.CommandRan(utf8, result.status, result.start_error ? ErrorName(result.start_error) : "");
    if (result.status != 0) notes_.push_back(utf8 + ": " + DescribeResult(result));
    if (result.interrupted_by != 0) {
      const char* name = SignalName(result.interrupted_by);
      throw RunAborted{128 + result.interrupted_by, "interrupted", "",
                       std::string("ended by SIG") + (name ? name : "?") + " after \"" + utf8 + "\" " +
                           DescribeResult(result)};
    }
  }

  // What the user should read about the commands once the screen is theirs.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  Host& host_;
  Transcript& transcript_;
  std::vector<std::string> notes_;
};

// The host's console as the command interpreter sees it.
class ConsoleLink : public ChildOutputSink {
 public:
  explicit ConsoleLink(ChildConsole& console) : console_(console) {}
  void Started(std::string_view command) override { console_.Open(command); }
  void Output(std::string_view bytes) override { console_.Show(bytes); }
  int WakeDescriptor() const override { return console_.EventDescriptor(); }
  void Pump() override { console_.ProcessEvents(); }
  bool StopRequested() const override { return console_.CloseRequested(); }
  void Ended() override { console_.Close(); }

 private:
  ChildConsole& console_;
};

// Writes to a reader that went away fail with EPIPE and are reported; a
// handler rather than SIG_IGN, so that the batch starts with the default.
void IgnoreBrokenPipes() {
  struct sigaction action = {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

std::string OutputFailure(const char* what, const OutputFile& file) {
  return std::string("cannot write the ") + what + " " + file.Path() + ": " + std::strerror(file.Error());
}

}  // namespace

int RunApplication(int argc, char** argv, const RunOptions& options) {
  // The command line is ignored, as the program has no options.
  (void)argc;
  const std::string program = BaseName(argv ? argv[0] : nullptr);
  auto say = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  };

  CWinApp* app = AfxGetApp();
  if (!app) {
    say("no application object");
    return 2;
  }
  if (app->m_pszAppName.empty()) app->m_pszAppName = program;
  SetCurrentResources(options.resources);

  const std::string answers_path = EnvironmentVariable("LVRD_ANSWERS");
  const std::string transcript_path = EnvironmentVariable("LVRD_TRANSCRIPT");
  const std::string record_path = EnvironmentVariable("LVRD_RECORD");
  std::string conflict = SameFileConflict(
      {{"LVRD_ANSWERS", answers_path}, {"LVRD_TRANSCRIPT", transcript_path}, {"LVRD_RECORD", record_path}});
  if (!conflict.empty()) {
    say(conflict);
    return 2;
  }

  // Without the converters every Japanese text would turn into '?'s.
  std::string why;
  if (!text::ConvertersAvailable(why)) {
    say(why);
    return 2;
  }

  InstallRealSystemServices();

  // The answer file is read whole while choosing the host, before any output
  // file is opened.
  HostStartError error;
  ChosenHost chosen = ChooseHost(options, error);

  if (!chosen.host && error.reason.empty()) {
    say(error.message);
    return error.status;
  }
  Transcript transcript;
  if (!transcript_path.empty() && !transcript.Open(transcript_path)) {
    say("cannot open the transcript " + transcript_path + ": " + std::strerror(errno));
    return 2;
  }
  Recorder recorder;
  if (chosen.host && !record_path.empty() && !recorder.Open(record_path)) {
    say("cannot open the record file " + record_path + ": " + std::strerror(errno));
    return 2;
  }
  transcript.RunStarted(options.version, chosen.host ? chosen.name : "answers");
  if (!chosen.host) {
    say(error.message);
    transcript.RunEnded(error.status, error.reason, error.details);
    transcript.Close();
    return error.status;
  }

  IgnoreBrokenPipes();
  Host& host = *chosen.host;
  SetCurrentHost(&host);
  RunWatch watch(options);
  AddRunObserver(&transcript);
  if (!record_path.empty()) AddRunObserver(&recorder);
  AddRunObserver(&watch);
  CommandLink commands(host, transcript);
  SetCommandObserver(&commands);
  std::unique_ptr<ConsoleLink> console;
  if (ChildConsole* host_console = host.CommandConsole()) console = std::make_unique<ConsoleLink>(*host_console);
  SetChildOutputSink(console.get());

  int status;
  std::string reason, details, message;
  try {
    if (app->InitInstance()) {
      // The program asked for a message loop; there are no windows left to
      // run one for, so end as the framework would.
    }
    app->ExitInstance();
    status = watch.Succeeded() ? 0 : 1;
    reason = watch.Reason();
  } catch (const RunAborted& aborted) {
    status = aborted.status;
    reason = aborted.reason;
    details = aborted.details;
    message = aborted.message;
  }
  host.RunEnded(status);
  SetChildOutputSink(nullptr);
  SetCommandObserver(nullptr);
  RemoveRunObserver(&watch);
  RemoveRunObserver(&recorder);
  RemoveRunObserver(&transcript);
  SetCurrentHost(nullptr);
  chosen.host.reset();

  for (const std::string& note : commands.Notes()) say(note);
  if (!message.empty()) say(message);

  // The run's own outcome, said beside any output failure.
  const std::string outcome = reason + ", status " + std::to_string(status);
  recorder.Close();
  if (recorder.File().Error() != 0) {
    say(OutputFailure("record file", recorder.File()) + " (the run itself: " + outcome + ")");
    details = ",\"file\":" + JsonString(record_path) + ",\"error\":" +
              JsonString(ErrorName(recorder.File().Error())) + ",\"outcome\":" + JsonString(reason) +
              ",\"outcome_status\":" + std::to_string(status);
    reason = "output_error";
    status = 74;
  }
  transcript.RunEnded(status, reason, details);
  transcript.Close();
  if (transcript.File().Error() != 0) {
    say(OutputFailure("transcript", transcript.File()) + " (the run itself: " + outcome + ")");
    status = 74;
  }
  return status;
}

}  // namespace lvrd
