#include "platform/framework/application.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/framework/command_options.h"
#include "platform/framework/host_choice.h"
#include "platform/framework/winapp.h"
#include "platform/system/command_interpreter.h"
#include "platform/system/command_watcher.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "platform/window/dialog_window.h"
#include "platform/record/recorder.h"
#include "platform/window/resources.h"
#include "platform/record/transcript.h"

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

// The run's own files, opened and compared before anything is written: two
// that are one file would read what the run is writing, or overwrite each
// other. Compared by what was opened, so names that differ (`t`, `./t`, a
// link) and files that did not exist yet are caught alike.
class RunFiles {
 public:
  RunFiles(std::string answers, std::string transcript, std::string record)
      : answers_(std::move(answers)), transcript_path_(std::move(transcript)), record_path_(std::move(record)) {}

  // Empty when the run may go ahead; else why not, with everything left as
  // it was found.
  std::string Open() {
    if (!transcript_path_.empty() && !transcript.Open(transcript_path_))
      return "cannot open the transcript " + transcript_path_ + ": " + std::strerror(errno);
    if (!record_path_.empty() && !recorder.Open(record_path_)) {
      std::string why = "cannot open the record file " + record_path_ + ": " + std::strerror(errno);
      Discard();
      return why;
    }
    if (std::string conflict = Conflict(); !conflict.empty()) {
      Discard();
      return conflict;
    }
    if (!transcript.File().TryLock()) {
      recorder.File().Discard();
      transcript.File().Close();
      return "LVRD_TRANSCRIPT " + transcript_path_ + " is held by another run still going; nothing was written";
    }
    // Held as the transcript is: two runs' answers in one file would replay
    // as neither run.
    if (!recorder.File().TryLock()) {
      recorder.File().Close();
      transcript.File().Discard();
      return "LVRD_RECORD " + record_path_ + " is held by another run still going; nothing was written";
    }
    return {};
  }

  // The run will not go ahead after all: files this run created go away.
  void Discard() {
    recorder.File().Discard();
    transcript.File().Discard();
  }

  bool Recording() const { return !record_path_.empty(); }
  const std::string& RecordPath() const { return record_path_; }

  Transcript transcript;
  Recorder recorder;

 private:
  std::string Conflict() {
    const std::string names = "; nothing was read or written";
    if (transcript.File().IsOpen() && recorder.File().IsOpen() && transcript.File().SameFileAs(recorder.File()))
      return "LVRD_TRANSCRIPT and LVRD_RECORD name the same file (" + record_path_ + ")" + names;
    if (answers_.empty()) return {};
    // Opened only to compare: O_NONBLOCK, as a FIFO must not hold the start.
    int fd = open(answers_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    std::string conflict;
    if (transcript.File().SameFileAs(fd))
      conflict = "LVRD_ANSWERS and LVRD_TRANSCRIPT name the same file (" + transcript_path_ + ")" + names;
    else if (recorder.File().SameFileAs(fd))
      conflict = "LVRD_ANSWERS and LVRD_RECORD name the same file (" + record_path_ + ")" + names;
    close(fd);
    return conflict;
  }

  std::string answers_;
  std::string transcript_path_;
  std::string record_path_;
};

// Takes part in each command of the run: the host gives the terminal to the
// child, its console (if it has one) shows the output, the transcript gets
// the run line, and a signal the installer was sent while the child ran
// ends the run once the child has ended.
class CommandLink : public CommandWatcher {
 public:
  CommandLink(Host& host, Transcript& transcript)
      : host_(host), console_(host.CommandConsole()), transcript_(transcript) {}

  void ChildStarting() override { host_.SuspendForChild(); }
  void ChildEnded() override { host_.ResumeAfterChild(); }

  bool WatchesOutput() const override { return console_ != nullptr; }
  void OutputStarted(std::string_view command) override { console_->Open(command); }
  void Output(std::string_view bytes) override { console_->Show(bytes); }
  int WakeDescriptor() const override { return console_->EventDescriptor(); }
  void Pump() override { console_->ProcessEvents(); }
  bool StopRequested() const override { return console_->CloseRequested(); }
  void OutputEnded() override { console_->Close(); }

  void CommandRan(std::string_view command, const CommandResult& result) override {
    std::string utf8 = text::Cp932ToUtf8(command);
    transcript_.CommandRan(utf8, result.status, result.start_error ? ErrorName(result.start_error) : "");
    if (result.status != 0) notes_.push_back(utf8 + ": " + DescribeResult(result));
    if (result.interrupted_by != 0) {
      const char* name = SignalName(result.interrupted_by);
      throw SignalEnd(result.interrupted_by, std::string("ended by SIG") + (name ? name : "?") +
                                                           " after \"" + utf8 + "\" " + DescribeResult(result));
    }
  }

  // What the user should read about the commands once the screen is theirs.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  Host& host_;
  ChildConsole* console_;
  Transcript& transcript_;
  std::vector<std::string> notes_;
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

// Everything that takes part in one run, connected when it starts and
// disconnected when it goes, however the run ends.
class RunContext {
 public:
  RunContext(Host& host, Transcript& transcript, Recorder* recorder)
      : transcript_(transcript), recorder_(recorder), commands_(host, transcript), services_(commands_) {
    SetCurrentHost(&host);
    AddRunObserver(&transcript_);
    if (recorder_) AddRunObserver(recorder_);
  }
  ~RunContext() {
    if (recorder_) RemoveRunObserver(recorder_);
    RemoveRunObserver(&transcript_);
    SetCurrentHost(nullptr);
  }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const std::vector<std::string>& CommandNotes() const { return commands_.Notes(); }

 private:
  Transcript& transcript_;
  Recorder* recorder_;
  CommandLink commands_;
  // Last, so the watcher is gone from the services before anything it uses.
  ScopedSystemServices services_;
};

// How a run ended, as the end record and standard error tell it.
struct RunEnd {
  int status = 1;
  std::string reason;
  std::string cause;
  std::string cause_words;
  RecordFields fields;
  std::string message;
};

// Runs the program with `host`; what it says of its end, or what cut it short.
RunEnd RunProgram(CWinApp& app, Host& host, Transcript& transcript, Recorder* recorder,
                  std::vector<std::string>& notes) {
  RunEnd end;
  {
    RunContext context(host, transcript, recorder);
    try {
      // FALSE or not, there are no windows left for a message loop of the
      // framework's own.
      app.InitInstance();
      app.ExitInstance();
      RunOutcome outcome = app.Outcome();
      end.status = outcome.succeeded ? 0 : 1;
      end.reason = outcome.reason;
    } catch (RunAborted& aborted) {
      end.status = aborted.status;
      end.reason = std::move(aborted.reason);
      end.fields = std::move(aborted.fields);
      end.message = std::move(aborted.message);
    }
    notes = context.CommandNotes();
  }
  host.RunEnded(end.status);
  // Asked also after an abort: the checks made until then are what steered
  // the run. Not for a signal or a lost host, which no check answered: a
  // caution accepted earlier must not count them under its cause.
  RunOutcome outcome = app.Outcome();
  if (end.status != 0 && end.reason != "interrupted" && end.reason != "host_lost") {
    end.cause = outcome.cause;
    end.cause_words = outcome.cause_words;
    if (!end.cause.empty() && outcome.error != 0) {
      end.fields.push_back({"error", ErrorName(outcome.error)});
      end.cause_words += std::string(": ") + std::strerror(outcome.error);
    }
  }
  return end;
}

}  // namespace

int RunApplication(int argc, char** argv, const RunOptions& options) {
  const std::string program = BaseName(argv ? argv[0] : nullptr);
  auto say = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  };

  // Answered before anything else: no host, file or converter is needed.
  CommandOptions command = ParseCommandOptions(argc, argv, options.hosts);
  if (int status = AnswerCommandLine(command, program, options.about); status >= 0) return status;
  ApplyToEnvironment(command);

  CWinApp* app = AfxGetApp();
  if (!app) {
    say("no application object");
    return 2;
  }
  if (app->m_pszAppName.empty()) app->m_pszAppName = program;
  SetCurrentResources(options.resources);

  // Without the converters every Japanese text would turn into '?'s.
  std::string why;
  if (!text::ConvertersAvailable(why)) {
    say(why);
    return 2;
  }

  RunFiles files(EnvironmentVariable("LVRD_ANSWERS"), EnvironmentVariable("LVRD_TRANSCRIPT"),
                 EnvironmentVariable("LVRD_RECORD"));
  if (std::string refused = files.Open(); !refused.empty()) {
    say(refused);
    return 2;
  }

  InstallRealSystemServices();

  // The answer file is read whole while choosing the host.
  HostStartError error;
  ChosenHost chosen = ChooseHost(options.hosts, EnvironmentVariable("LVRD_UI"), error);
  if (!chosen.fell_back.empty()) say(chosen.fell_back);
  if (!chosen.host && error.reason.empty()) {
    files.Discard();
    say(error.message);
    return error.status;
  }
  Transcript& transcript = files.transcript;
  transcript.RunStarted(options.version, chosen.host ? chosen.name : "answers", command.given,
                        static_cast<long>(getpid()));
  if (!chosen.host) {
    files.recorder.File().Discard();
    say(error.message);
    transcript.RunEnded(error.status, error.reason, "", error.fields);
    transcript.Close();
    return error.status;
  }
  Recorder* recorder = files.Recording() ? &files.recorder : nullptr;
  if (recorder) recorder->Begin();

  IgnoreBrokenPipes();
  std::vector<std::string> notes;
  RunEnd end = RunProgram(*app, *chosen.host, transcript, recorder, notes);
  chosen.host.reset();

  for (const std::string& note : notes) say(note);
  if (!end.message.empty()) say(end.message);
  if (!end.cause.empty()) say("cause: " + end.cause + " (" + end.cause_words + ")");

  // The run's own outcome, said beside any output failure.
  const std::string outcome = end.reason + ", status " + std::to_string(end.status);
  if (recorder) recorder->Close();
  if (recorder && recorder->File().Error() != 0) {
    say(OutputFailure("record file", recorder->File()) + " (the run itself: " + outcome + ")");
    end.fields = {{"file", files.RecordPath()},
                  {"error", ErrorName(recorder->File().Error())},
                  {"outcome", end.reason},
                  {"outcome_status", static_cast<long long>(end.status)}};
    end.reason = "output_error";
    end.status = 74;
  }
  transcript.RunEnded(end.status, end.reason, end.cause, end.fields);
  transcript.Close();
  if (transcript.File().Error() != 0) {
    say(OutputFailure("transcript", transcript.File()) + " (the run itself: " + outcome + ")");
    end.status = 74;
  }
  return end.status;
}

}  // namespace lvrd
