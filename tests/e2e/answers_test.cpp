// The real binary driven by answer files: host selection, the answer-file
// contract, the transcript and the exit status.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/run_installer.h"

namespace {

using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;
using lvrd::testing::OpenedDialogs;
using lvrd::testing::OpenedText;

// Cancelling the welcome dialog opens the abort notice while 102 is still open, so the notice
// (130) closes before 102 does; on this path the notice's text is empty.
TEST(Answers, WelcomeCancelShowsTheEmptyAbortNotice) {
  InstallerSandbox box;
  InstallerRun run = box.Run("102 cancel\n130 ok\n");
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  // This compares all four records in order, so it also pins the nesting: 130's close comes
  // between 102's open and 102's close.
  EXPECT_EQ(run.transcript, (std::vector<std::string>{
                                R"({"event":"open","idd":102,"caption":"インストール"})",
                                R"({"event":"open","idd":130,"caption":"インストール中止","text":""})",
                                R"({"event":"close","idd":130,"result":1})",
                                R"({"event":"close","idd":102,"result":2})",
                            }));
  EXPECT_EQ(run.stderr_text, "");
}

// Each entry must end the welcome dialog as plain cancel does, with result 2 and then the notice;
// the hex system-menu codes are accepted in either letter case.
TEST(Answers, EveryWayToCancelTheWelcomeDialog) {
  for (const char* cancel : {"102 esc\n", "102 close\n", "102 sys=0xF060\n", "102 sys=0xf063\n"}) {
    InstallerSandbox box;
    InstallerRun run = box.Run(std::string(cancel) + "130 esc\n");
    EXPECT_EQ(run.status, 1) << cancel << run.stderr_text;
    EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 130})) << cancel;
    // back() is 102's close, so the notice must already have closed before it.
    EXPECT_EQ(run.transcript.back(), R"({"event":"close","idd":102,"result":2})") << cancel;
  }
}

// System-menu codes 0x0010 and 0x001F each open the about box (100), which ends on ok or close and
// returns to 102; 0xF020 and 0xF120 open nothing, so exactly two 100 opens appear.
TEST(Answers, SystemMenuOpensTheAboutBoxAndReturns) {
  InstallerSandbox box;
  InstallerRun run = box.Run(
      "102 sys=0x0010\n"
      "100 ok\n"
      "102 sys=0x001F\n"
      "100 close\n"
      "102 sys=0xF020\n"  // minimise: the welcome dialog stays
      "102 sys=0xF120\n"
      "102 cancel\n"
      "130 ok\n");
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 100, 100, 130}));
  // Index 1 is the first about-box open, since 102's open is at index 0; the j delimiter is needed
  // because the caption's "(installer)" is followed by a quote, and that pair would end a plain
  // raw string.
  EXPECT_EQ(run.transcript[1], R"j({"event":"open","idd":100,"caption":"バージョン情報(installer)"})j");
  EXPECT_EQ(run.stderr_text, "");
}

// Each malformed file must exit 64 before any dialog is shown, with the failing line's number on
// standard error.
TEST(Answers, MalformedFilesExitWith64AndTheLineNumber) {
  struct Row {
    std::string content;
    std::string where;
  };
  const Row rows[] = {
      {"102 ok\n105 maybe\n", ":2:"},
      {"# header\n\n103 ok\n", ":3:"},
      {"102 ok=text\n", ":1:"},
      {"102 ok\n105 ok=\xC3\x28\n", ":2:"},
      {std::string("102 ok\n\0\n", 9), ":2:"},
  };
  for (const Row& row : rows) {
    InstallerSandbox box;
    InstallerRun run = box.Run(row.content);
    EXPECT_EQ(run.status, 64) << row.content;
    EXPECT_NE(run.stderr_text.find("answers.txt" + row.where), std::string::npos) << run.stderr_text;
    EXPECT_TRUE(run.transcript.empty()) << "nothing may be shown before the file is checked";
  }
}

TEST(Answers, MismatchAndMissingLinesExitWith65) {
  InstallerSandbox box;
  InstallerRun wrong = box.Run("102 cancel\n131 ok\n");
  EXPECT_EQ(wrong.status, 65);
  EXPECT_NE(wrong.stderr_text.find(":2: expected dialog 131, but dialog 130 was shown"), std::string::npos)
      << wrong.stderr_text;
  // The refused dialog has its open line and no close line.
  EXPECT_EQ(wrong.transcript.back(), R"({"event":"open","idd":130,"caption":"インストール中止","text":""})");

  InstallerRun short_file = box.Run("102 cancel\n");
  EXPECT_EQ(short_file.status, 65);
  EXPECT_NE(short_file.stderr_text.find(":2: dialog 130 was shown after the last answer"), std::string::npos)
      << short_file.stderr_text;

  // A file holding only a comment passes the format check, not 64, but has no answer for the first
  // dialog, so it ends with 65.
  InstallerRun empty = box.Run("# nothing\n");
  EXPECT_EQ(empty.status, 65);
}

TEST(Answers, LeftoverLinesWarnAndKeepTheStatus) {
  InstallerSandbox box;
  InstallerRun run = box.Run("102 cancel\n130 ok\n105 ok\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderr_text.find("warning"), std::string::npos);
  EXPECT_NE(run.stderr_text.find("line 3"), std::string::npos) << run.stderr_text;
}

// RunRaw writes the CRLF file as given, and the answers and transcript paths are passed by hand
// through the environment; the dialogs must match an LF file's.
TEST(Answers, CrLfLineEnds) {
  InstallerSandbox box;
  box.WriteFile("answers.txt", "102 cancel\r\n130 ok\r\n");
  InstallerRun run = box.RunRaw({},
                                {{"LVRD_ANSWERS", box.Path("answers.txt")},
                                 {"LVRD_TRANSCRIPT", box.Path("transcript.jsonl")}});
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 130}));
}

// Each row is a start failure: 66 for an unreadable answers file, and 2 for no LVRD_ANSWERS with
// the answers host, an unknown LVRD_UI, no host at all, or a transcript or record path whose
// directory does not exist. row.says serves as both the row's label and the text standard error
// must contain.
TEST(Answers, StartErrorsExitWithTheirStatus) {
  InstallerSandbox box;
  box.WriteFile("answers.txt", "102 cancel\n130 ok\n");
  struct Row {
    std::map<std::string, std::string> env;
    int status;
    const char* says;
  };
  const Row rows[] = {
      {{{"LVRD_UI", "answers"}, {"LVRD_ANSWERS", box.Path("missing.txt")}}, 66, "cannot read"},
      {{{"LVRD_UI", "answers"}}, 2, "LVRD_ANSWERS"},
      {{{"LVRD_UI", "carrier-pigeon"}}, 2, "unknown host"},
      {{}, 2, "no way to show dialogs"},  // no answers, no display, no terminal
      {{{"LVRD_ANSWERS", box.Path("answers.txt")}, {"LVRD_TRANSCRIPT", box.Path("no/such/dir/t")}},
       2, "transcript"},
      {{{"LVRD_ANSWERS", box.Path("answers.txt")}, {"LVRD_RECORD", box.Path("no/such/dir/r")}},
       2, "record"},
  };
  for (const Row& row : rows) {
    InstallerRun run = box.RunRaw({}, row.env);
    EXPECT_EQ(run.status, row.status) << row.says;
    EXPECT_NE(run.stderr_text.find(row.says), std::string::npos) << run.stderr_text;
  }
}

// Recording a replay must write the same four answers back; find rather than equality leaves room
// for a header before them.
TEST(Answers, RecordingTheReplayGivesTheSameAnswers) {
  InstallerSandbox box;
  InstallerRun run = box.Run("102 sys=0x0010\n100 ok\n102 cancel\n130 esc\n",
                             {{"LVRD_RECORD", box.Path("recorded.txt")}});
  EXPECT_EQ(run.status, 1);
  std::string recorded = box.ReadFile("recorded.txt");
  EXPECT_NE(recorded.find("102 sys=0x0010\n100 ok\n102 cancel\n130 esc\n"), std::string::npos) << recorded;
}

}  // namespace

namespace {

using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;

// The close line of dialog `idd` (the first one), or "".
std::string CloseLine(const InstallerRun& run, int idd) {
  // The trailing comma keeps the prefix exact, so a search for idd 13 cannot match a 130 record.
  std::string start = R"({"event":"close","idd":)" + std::to_string(idd) + ",";
  // rfind at position 0 is a starts-with test; the first match wins, so a dialog shown twice
  // yields its first close.
  for (const std::string& line : run.transcript)
    if (line.rfind(start, 0) == 0) return line;
  return "";
}

// `cancel` on a dialog with one button acts as `esc`: the dialog ends with
// IDCANCEL, never with the OK its only button would give.
TEST(Answers, CancelOnAOneButtonDialogIsEscape) {
  // With a batch status of 0 the run installs and exits 0 even though 132 and 106 are each
  // answered cancel.
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  InstallerRun run = box.Run("102 ok\n105 ok\n132 cancel\n106 cancel\n");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(CloseLine(run, 132), R"({"event":"close","idd":132,"result":2})");
  EXPECT_EQ(CloseLine(run, 106), R"({"event":"close","idd":106,"result":2})");

  // A second sandbox applies the same check to the about box and the abort notice; that run still
  // ends cancelled with 1.
  InstallerSandbox about;
  InstallerRun shown = about.Run("102 sys=0x0010\n100 cancel\n102 cancel\n130 cancel\n");
  EXPECT_EQ(shown.status, 1) << shown.stderr_text;
  EXPECT_EQ(CloseLine(shown, 100), R"({"event":"close","idd":100,"result":2})");
  EXPECT_EQ(CloseLine(shown, 130), R"({"event":"close","idd":130,"result":2})");
}

// Every end of a run is named in the transcript's last record, in words a
// script can match, after a first record that says what ran.
TEST(Answers, EveryEndIsExplainedInTheEndRecord) {
  // end is the exact last record expected, and batch_status goes to WriteRecordingBatch; the batch
  // row's 3 makes the batch fail.
  struct Row {
    const char* name;
    std::string answers;
    std::map<std::string, std::string> env;
    int batch_status;
    std::string end;
  };
  // The English locale sends 102's ok to 131 with cause not_japanese; mismatch records carry the
  // line, the expected id (null past the last line), the shown id and that dialog's caption and
  // text.
  const Row rows[] = {
      {"installed", "102 ok\n105 ok\n132 ok\n106 ok\n", {}, 0, R"({"event":"end","status":0,"reason":"installed"})"},
      {"cancelled", "102 cancel\n130 ok\n", {}, 0, R"({"event":"end","status":1,"reason":"cancelled"})"},
      {"language", "102 ok\n131 cancel\n130 ok\n", {{"LC_ALL", "en_US.UTF-8"}}, 0,
       R"({"event":"end","status":1,"reason":"language","cause":"not_japanese"})"},
      {"release notes", "102 ok\n105 cancel\n130 ok\n", {}, 0, R"({"event":"end","status":1,"reason":"release_notes"})"},
      {"batch", "102 ok\n105 ok\n132 ok\n130 ok\n", {}, 3, R"({"event":"end","status":1,"reason":"batch","cause":"batch_failed"})"},
      {"mismatch", "102 ok\n105 ok\n", {{"LC_ALL", "en_US.UTF-8"}}, 0,
       R"({"event":"end","status":65,"reason":"answers_mismatch","cause":"not_japanese","line":2,"expected":105,)"
       R"("shown":131,)"
       R"("caption":"注意！","text":"Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？"})"},
      {"after the last line", "102 ok\n", {}, 0,
       R"({"event":"end","status":65,"reason":"answers_mismatch","line":2,"expected":null,"shown":105,)"
       R"("caption":"インストール","text":"C:\\Lumivard"})"},
      {"malformed", "102 ok\n999 ok\n", {}, 0,
       R"({"event":"end","status":64,"reason":"answers_malformed","line":2,)"
       R"x("message":"unknown dialog id '999' (use 100, 102, 105, 106, 130, 131 or 132)"})x"},
  };
  for (const Row& row : rows) {
    InstallerSandbox box;
    box.WriteRecordingBatch(row.batch_status);
    InstallerRun run = box.Run(row.answers, row.env);
    EXPECT_EQ(run.end, row.end) << row.name << "\n" << run.stderr_text;
    // The start record is matched only up to its time value, which differs between runs; the host
    // must read answers and options must be empty.
    EXPECT_EQ(run.start.rfind(R"({"event":"start","version":"1.0","host":"answers","options":[],"time":")", 0), 0u)
        << row.name << ": " << run.start;
  }
}

// A stop the machine causes reads as such on standard error, in the dialog's
// own words, beside the line that expected something else.
TEST(Answers, MismatchSaysWhatWasShown) {
  InstallerSandbox box;
  // This uses the same English locale as the mismatch row: 131 appears where 105 was expected, and
  // standard error repeats 131's caption and text after the two ids.
  InstallerRun run = box.Run("102 ok\n105 ok\n", {{"LC_ALL", "en_US.UTF-8"}});
  EXPECT_EQ(run.status, 65);
  EXPECT_NE(run.stderr_text.find(":2: expected dialog 105, but dialog 131 was shown: 131 注意！ "
                                 "Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？\n"),
            std::string::npos)
      << run.stderr_text;
}

// Each run starts the transcript afresh: two runs into one path do not mix.
TEST(Answers, TranscriptStartsAfresh) {
  // Both the default transcript.jsonl and kept.jsonl are seeded with old text, but only
  // kept.jsonl, named through LVRD_TRANSCRIPT, is checked: it must begin with the new start record
  // and keep none of the old text.
  InstallerSandbox box;
  box.WriteFile("transcript.jsonl", "left over from another run\n");
  std::string path = box.Path("kept.jsonl");
  box.WriteFile("kept.jsonl", "left over from another run\n");
  InstallerRun run = box.Run("102 cancel\n130 ok\n", {{"LVRD_TRANSCRIPT", path}});
  std::string kept = box.ReadFile("kept.jsonl");
  EXPECT_EQ(kept.rfind(R"({"event":"start")", 0), 0u) << kept;
  EXPECT_EQ(kept.find("left over"), std::string::npos);
}

}  // namespace
