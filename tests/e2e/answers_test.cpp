// The real binary driven by answer files: host selection, the answer-file
// contract, the transcript and the exit status.
#include <gtest/gtest.h>

#include "tests/support/run_installer.h"

namespace {

using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;
using lvrd::testing::OpenedDialogs;
using lvrd::testing::OpenedText;

TEST(Answers, WelcomeCancelShowsTheEmptyAbortNotice) {
  InstallerSandbox box;
  InstallerRun run = box.Run("102 cancel\n130 ok\n");
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(run.transcript, (std::vector<std::string>{
                                R"({"event":"open","idd":102,"caption":"インストール"})",
                                R"({"event":"open","idd":130,"caption":"インストール中止","text":""})",
                                R"({"event":"close","idd":130,"result":1})",
                                R"({"event":"close","idd":102,"result":2})",
                            }));
  EXPECT_EQ(run.stderr_text, "");
}

TEST(Answers, EveryWayToCancelTheWelcomeDialog) {
  for (const char* cancel : {"102 esc\n", "102 close\n", "102 sys=0xF060\n", "102 sys=0xf063\n"}) {
    InstallerSandbox box;
    InstallerRun run = box.Run(std::string(cancel) + "130 esc\n");
    EXPECT_EQ(run.status, 1) << cancel << run.stderr_text;
    EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 130})) << cancel;
    EXPECT_EQ(run.transcript.back(), R"({"event":"close","idd":102,"result":2})") << cancel;
  }
}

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
  EXPECT_EQ(run.transcript[1], R"j({"event":"open","idd":100,"caption":"バージョン情報(installer)"})j");
  EXPECT_EQ(run.stderr_text, "");
}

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

TEST(Answers, CrLfLineEndsAndArgumentsAreIgnored) {
  InstallerSandbox box;
  box.WriteFile("answers.txt", "102 cancel\r\n130 ok\r\n");
  InstallerRun run = box.RunRaw({"--help", "/S", "C:\\Elsewhere"},
                                {{"LVRD_ANSWERS", box.Path("answers.txt")},
                                 {"LVRD_TRANSCRIPT", box.Path("transcript.jsonl")}});
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 130}));
}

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

TEST(Answers, RecordingTheReplayGivesTheSameAnswers) {
  InstallerSandbox box;
  InstallerRun run = box.Run("102 sys=0x0010\n100 ok\n102 cancel\n130 esc\n",
                             {{"LVRD_RECORD", box.Path("recorded.txt")}});
  EXPECT_EQ(run.status, 1);
  std::string recorded = box.ReadFile("recorded.txt");
  EXPECT_NE(recorded.find("102 sys=0x0010\n100 ok\n102 cancel\n130 esc\n"), std::string::npos) << recorded;
}

}  // namespace
