// A recorded answer file always replays: many runs of a user pressing keys
// and buttons at random (About, cautions, minimise and restore of any open
// dialog, typed Japanese paths) are recorded as the gui and tty hosts record
// them, then replayed by the answers host, which must show the same dialogs
// with the same results, run the same command and leave the same files.
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "app/install_app.h"
#include "platform/hosts/answers/answers_host.h"
#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/fakes/fake_file_service.h"
#include "platform/system/fakes/fake_language_service.h"
#include "platform/system/fakes/recording_command_interpreter.h"
#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "platform/window/dialog_window.h"
#include "platform/window/recorder.h"
#include "platform/window/transcript.h"
#include "res/installer_resources.h"

namespace lvrd {
namespace {

// Typed into the directory box: kana and kanji, a directory the fakes already hold, a drive the
// fakes lack, the removable drive, a dot-dot step, a space, and an empty path.
const char* const kPaths[] = {
    "C:\\日本語", "C:\\Lumivard", "C:\\existing", "D:\\nowhere", "C:\\ソフト\\表示",
    "C:\\a\\..\\表", "C:\\Lumi vard", "R:\\usb", "",
};

// Answers each modal dialog with input drawn from its own generator, so each seed repeats its
// choices.
class RandomUser : public Host {
 public:
  explicit RandomUser(unsigned seed) : random_(seed) {}

  void RunModal(DialogWindow& window) override {
    while (!window.HasEnded()) {
      // steps_ counts over the whole run, not per dialog: from the 61st step on, each step presses
      // Escape until the dialog ends, so a run cannot wander forever.
      if (++steps_ > 60) {
        window.PressEscape();
        continue;
      }
      // Eleven cases; Enter and typing each take two, so each comes up in about 2 of 11 draws.
      switch (random_() % 11) {
        case 0: case 1: window.PressEnter(); break;
        case 2: window.PushButton(window.FirstButtonId()); break;
        // When the second button id is zero, the step does nothing.
        case 3: if (int second = window.SecondButtonId()) window.PushButton(second); break;
        case 4: window.PressEscape(); break;
        case 5: window.PressCloseBox(); break;
        case 6: {
          // The window manager minimises and restores any window, an owner
          // of the active dialog included.
          DialogWindow* target = window.Owner() && random_() % 2 ? window.Owner() : &window;
          target->ChooseSystemCommand(SC_MINIMIZE);
          target->ChooseSystemCommand(random_() % 2 ? SC_RESTORE : SC_MOVE);
          break;
        }
        case 7:
          // Separators and ids from 0xF000 up, the standard SC_ system commands, are skipped, so
          // only the menu's own entries are chosen, each of them in turn within the step.
          for (const MenuItem& item : window.SystemMenu().Items())
            if (!item.IsSeparator() && item.id < 0xF000) window.ChooseSystemCommand(item.id);
          break;
        case 8: case 9:
          if (const ControlState* edit = window.LineEditBox())
            window.TypeText(edit->control->id, text::Utf8ToCp932(kPaths[random_() % std::size(kPaths)]));
          break;
        case 10: window.MoveFocus(random_() % 2); break;
      }
    }
  }

 private:
  std::mt19937 random_;
  int steps_ = 0;
};

// Everything compared between the recorded run and its replay.
struct Outcome {
  std::string transcript;
  std::vector<std::string> commands;
  std::map<std::string, std::string> files;
  std::vector<std::string> directories;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One run of the installer on fresh fakes, shown by `host`.
Outcome RunOnce(Host& host, LANGID language_id, int batch_status, const std::string& transcript_path,
                const std::string& record_path) {
  // Fresh fakes for each run, so the replay starts from the same state as the recording: drives C
  // and R each have 1 << 32 = 4294967296 bytes free, and C:\existing already exists.
  FakeDriveService drives;
  drives.SetDrive('C', DRIVE_FIXED, FakeDriveService::FiguresForFreeBytes(1ull << 32));
  drives.SetDrive('R', DRIVE_REMOVABLE, FakeDriveService::FiguresForFreeBytes(1ull << 32));
  FakeLanguageService language(language_id);
  FakeFileService files;
  files.AddDirectory("C:\\existing");
  // Both runs give the interpreter the same status, so the batch ends the same way in each.
  RecordingCommandInterpreter batch(batch_status);
  Transcript transcript;
  Recorder recorder;
  EXPECT_TRUE(transcript.Open(transcript_path));
  AddRunObserver(&transcript);
  // Only the recording run writes an answer file; the replay passes an empty path and gets no
  // recorder.
  if (!record_path.empty()) {
    EXPECT_TRUE(recorder.Open(record_path));
    recorder.Begin();
    AddRunObserver(&recorder);
  }
  // The run line, as the runner writes it.
  struct RunLine : CommandObserver {
    explicit RunLine(Transcript& t) : transcript(t) {}
    void CommandRan(std::string_view command, const CommandResult& result) override {
      transcript.CommandRan(text::Cp932ToUtf8(command), result.status, "");
    }
    Transcript& transcript;
  } run_line(transcript);
  SetCommandObserver(&run_line);
  SetCurrentHost(&host);
  SetCurrentResources(&res::InstallerResources());
  {
    ScopedSystemServices services({&drives, &language, &files, &batch, std::string("Z:\\usr\\lib")});
    AfxGetApp()->InitInstance();
  }
  SetCurrentHost(nullptr);
  SetCommandObserver(nullptr);
  RemoveRunObserver(&recorder);
  RemoveRunObserver(&transcript);
  // Closed before Slurp reads the transcript, so every line written is in the file.
  recorder.Close();
  transcript.Close();
  return {Slurp(transcript_path), batch.Commands(), files.Files(), files.MadeDirectories()};
}

TEST(RecordReplay, EveryRecordedRunReplaysTheSame) {
  TemporaryDirectory directory;
  const std::string record = directory.Path() + "/record.txt";
  int replayed_installs = 0;
  // A second generator seeded with seed * 7919 (7919 for seed 1) picks the language, the first id
  // in about one seed of four, and a failing batch status of 1 in about one of five.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 setup(seed * 7919);
    LANGID language = setup() % 4 == 0 ? 0x0409 : 0x0411;
    int batch_status = setup() % 5 == 0 ? 1 : 0;

    RandomUser user(seed);
    Outcome recorded = RunOnce(user, language, batch_status, directory.Path() + "/keyed.jsonl", record);

    // The answer file must parse against the resource dialogs before it can be replayed; on an
    // error the seed, line and whole file are shown.
    std::string answers = Slurp(record);
    ParsedAnswers parsed =
        ParseAnswerFile(answers, AnswerDialogs::FromResources(res::InstallerResources()));
    ASSERT_FALSE(parsed.error) << "seed " << seed << ": line " << parsed.error->line_number << ": "
                               << parsed.error->message << "\n" << answers;
    AnswersHost replay(record, parsed.answers);
    Outcome replayed;
    // A replay that stops with RunAborted becomes a failure naming the seed instead of leaving the
    // loop as an exception.
    try {
      replayed = RunOnce(replay, language, batch_status, directory.Path() + "/replayed.jsonl", "");
    } catch (const RunAborted& aborted) {
      FAIL() << "seed " << seed << ": replay stopped with " << aborted.status << ": " << aborted.message
             << "\n" << answers;
    }
    EXPECT_EQ(replayed.transcript, recorded.transcript) << "seed " << seed << "\n" << answers;
    EXPECT_EQ(replayed.commands, recorded.commands) << "seed " << seed;
    EXPECT_EQ(replayed.files, recorded.files) << "seed " << seed;
    EXPECT_EQ(replayed.directories, recorded.directories) << "seed " << seed;
    int leftover = 0;
    replay.RunEnded(leftover);
    // Counts seeds whose recorded run ran at least one command.
    replayed_installs += !recorded.commands.empty();
    // Stops at the first failing seed, so the output holds one answer file.
    if (HasFailure()) break;
  }
  // The random users must reach the batch often enough to mean something.
  EXPECT_GT(replayed_installs, 10);
}

}  // namespace
}  // namespace lvrd
