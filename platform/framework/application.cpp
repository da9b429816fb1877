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
#include "platform/framework/run_context.h"
#include "platform/framework/winapp.h"
#include "platform/system/command_interpreter.h"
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

// How a run ended, as the end record and standard error tell it.
struct RunEnd {
  int status = 1;
  std::string reason;
  std::string cause;
  std::string cause_words;
  RecordFields fields;
  std::string message;
};

// Runs the program in the run now in progress; what it says of its end, or
// what cut it short.
RunEnd RunProgram(CWinApp& app) {
  RunEnd end;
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
  return end;
}

// What the run's end says of its cause. Asked also after an abort: the
// checks made until then are what steered the run. Not for a signal or a lost
// host, which no check answered: a caution accepted earlier must not count
// them under its cause.
void AddCause(const CWinApp& app, RunEnd& end) {
  RunOutcome outcome = app.Outcome();
  if (end.status != 0 && end.reason != "interrupted" && end.reason != "host_lost") {
    end.cause = outcome.cause;
    end.cause_words = outcome.cause_words;
    if (!end.cause.empty() && outcome.error != 0) {
      end.fields.push_back({"error", ErrorName(outcome.error)});
      end.cause_words += std::string(": ") + std::strerror(outcome.error);
    }
  }
}

}  // namespace

int RunApplication(CWinApp& app, int argc, char** argv, const RunOptions& options) {
  const std::string program = BaseName(argv ? argv[0] : nullptr);
  auto say = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  };

  // Answered before anything else: no host, file or converter is needed.
  CommandOptions command = ParseCommandOptions(argc, argv, options.hosts);
  if (int status = AnswerCommandLine(command, program, options.about); status >= 0) return status;
  ApplyToEnvironment(command);

  if (!options.resources) {
    say("no resources to show dialogs from");
    return 2;
  }
  if (app.m_pszAppName.empty()) app.m_pszAppName = program;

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

  RealSystemServices services(ProcessEnvironment());

  // The answer file is read whole while choosing the host.
  HostStartError error;
  ChosenHost chosen = ChooseHost(options.hosts, *options.resources, EnvironmentVariable("LVRD_UI"), error);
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
  RunEnd end;
  {
    RunContext run(&app, *chosen.host, *options.resources, services.Services(), &transcript, recorder);
    end = RunProgram(app);
    notes = run.CommandNotes();
  }
  chosen.host->RunEnded(end.status);
  AddCause(app, end);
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
