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
#include "dialogs/directory_dlg.h"
#include "platform/framework/run_context.h"
#include "platform/hosts/answers/answers_host.h"
#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/fakes/fake_file_service.h"
#include "platform/system/fakes/fake_language_service.h"
#include "platform/system/fakes/recording_command_interpreter.h"
#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "platform/window/dialog_window.h"
#include "platform/record/recorder.h"
#include "platform/record/transcript.h"
#include "res/installer_resources.h"
#include "tests/support/scripted_host.h"

namespace lvrd {
namespace {

const char* const kPaths[] = {
    "C:\\日本語", "C:\\Lumivard", "C:\\existing", "D:\\nowhere", "C:\\ソフト\\表示",
    "C:\\a\\..\\表", "C:\\Lumi vard", "R:\\usb", "",
};

class RandomUser : public Host {
 public:
  explicit RandomUser(unsigned seed) : random_(seed) {}

  void RunModal(DialogWindow& window) override {
    while (!window.HasEnded()) {
      if (++steps_ > 60) {
        window.PressEscape();
        continue;
      }
      switch (random_() % 11) {
        case 0: case 1: window.PressEnter(); break;
        case 2: window.PushButton(window.FirstButtonId()); break;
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
  FakeDriveService drives;
  drives.SetDrive('C', DRIVE_FIXED, FakeDriveService::FiguresForFreeBytes(1ull << 32));
  drives.SetDrive('R', DRIVE_REMOVABLE, FakeDriveService::FiguresForFreeBytes(1ull << 32));
  FakeLanguageService language(language_id);
  FakeFileService files;
  files.AddDirectory("C:\\existing");
  RecordingCommandInterpreter batch(batch_status);
  Transcript transcript;
  Recorder recorder;
  EXPECT_TRUE(transcript.Open(transcript_path));
  if (!record_path.empty()) {
    EXPECT_TRUE(recorder.Open(record_path));
    recorder.Begin();
  }
  {
    RunContext run(&theApp, host, res::InstallerResources(),
                   {&drives, &language, &files, &batch, std::string("Z:\\usr\\lib")}, &transcript,
                   record_path.empty() ? nullptr : &recorder);
    theApp.InitInstance();
  }
  recorder.Close();
  transcript.Close();
  return {Slurp(transcript_path), batch.Commands(), files.Files(), files.MadeDirectories()};
}

TEST(RecordReplay, EveryRecordedRunReplaysTheSame) {
  TemporaryDirectory directory;
  const std::string record = directory.Path() + "/record.txt";
  int replayed_installs = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 setup(seed * 7919);
    LANGID language = setup() % 4 == 0 ? 0x0409 : 0x0411;
    int batch_status = setup() % 5 == 0 ? 1 : 0;

    RandomUser user(seed);
    Outcome recorded = RunOnce(user, language, batch_status, directory.Path() + "/keyed.jsonl", record);

    std::string answers = Slurp(record);
    ParsedAnswers parsed =
        ParseAnswerFile(answers, AnswerDialogs::FromResources(res::InstallerResources()));
    ASSERT_FALSE(parsed.error) << "seed " << seed << ": line " << parsed.error->line_number << ": "
                               << parsed.error->message << "\n" << answers;
    AnswersHost replay(record, parsed.answers);
    Outcome replayed;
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
    replayed_installs += !recorded.commands.empty();
    if (HasFailure()) break;
  }
  // The random users must reach the batch often enough to mean something.
  EXPECT_GT(replayed_installs, 10);
}

// A system command on the directory prompt while recording: window
// management leaves no line, Close leaves one without the typed text (the
// grammar allows `=<text>` with buttons only), and what is left replays.
TEST(RecordReplay, SystemCommandsOnTheDirectoryPromptRecordWhatReplays) {
  TemporaryDirectory directory;
  struct Row {
    UINT command;
    std::string lines;  // after the heading
  };
  const Row rows[] = {
      {SC_MOVE, "105 ok=C:\\typed\n"},     {SC_SIZE, "105 ok=C:\\typed\n"},
      {SC_MINIMIZE, "105 ok=C:\\typed\n"}, {SC_MAXIMIZE, "105 ok=C:\\typed\n"},
      {SC_RESTORE, "105 ok=C:\\typed\n"},  {SC_CLOSE, "105 sys=0xF060\n"},
  };
  for (const Row& row : rows) {
    const std::string path = directory.Path() + "/record.txt";
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(path));
    recorder.Begin();
    testing::ScriptedHost host;
    testing::ScopedHost scope(host, res::InstallerResources());
    scope.Run().Observers().Add(recorder);
    host.Then(105, [&](DialogWindow& w) {
      w.TypeText(1000, "C:\\typed");
      w.ChooseSystemCommand(row.command);
      if (!w.HasEnded()) w.PushButton(IDOK);
    });
    CDirectoryDlg prompt;
    prompt.DoModal();
    recorder.Close();

    std::string recorded = Slurp(path);
    std::string lines = recorded.substr(recorded.find('\n') + 1);
    EXPECT_EQ(lines, row.lines) << std::hex << row.command;
    ParsedAnswers parsed = ParseAnswerFile(recorded, AnswerDialogs::FromResources(res::InstallerResources()));
    EXPECT_FALSE(parsed.error) << std::hex << row.command << ": " << recorded;
  }
}

// Every control byte and DEL is escaped, so a line stays one line of JSON
// whatever a dialog or a command holds.
TEST(TranscriptJson, EscapesEveryControlByte) {
  for (int byte = 0; byte < 0x80; ++byte) {
    std::string text(1, static_cast<char>(byte));
    std::string json = JsonString(text);
    char expected[16];
    switch (byte) {
      case '"': std::snprintf(expected, sizeof expected, "\"\\\"\""); break;
      case '\\': std::snprintf(expected, sizeof expected, "\"\\\\\""); break;
      case '\n': std::snprintf(expected, sizeof expected, "\"\\n\""); break;
      case '\r': std::snprintf(expected, sizeof expected, "\"\\r\""); break;
      case '\t': std::snprintf(expected, sizeof expected, "\"\\t\""); break;
      default:
        if (byte < 0x20 || byte == 0x7F)
          std::snprintf(expected, sizeof expected, "\"\\u%04x\"", byte);
        else
          std::snprintf(expected, sizeof expected, "\"%c\"", byte);
    }
    EXPECT_EQ(json, expected) << "byte " << byte;
  }
  // UTF-8 passes unchanged.
  EXPECT_EQ(JsonString("表示"), "\"表示\"");
}

}  // namespace
}  // namespace lvrd
