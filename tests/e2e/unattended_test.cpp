// What an admin rolling the installer out on many machines relies on: the
// answer file, transcript and record are never lost or mixed up, every
// failed write is reported, nothing hangs, a signal stops the run, and the
// files the install writes cannot be redirected.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/run_installer.h"
#include "tests/support/tmpfs_mount.h"

namespace {

using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;
using lvrd::testing::OpenedDialogs;
using lvrd::testing::OpenedText;
using lvrd::testing::TmpfsMount;

const char kInstall[] = "102 ok\n105 ok\n132 ok\n106 ok\n";

// Any two of the three files that are one file end the run at start, and
// every file is left as it was: the admin's only answer file survives, and
// a file that did not exist before does not exist after.
TEST(Unattended, SameFileTwiceIsRefusedAndNothingIsTouched) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;  // "@" is the sandbox root, else relative to it
  };
  const Row rows[] = {
      {"answers and record", {{"LVRD_RECORD", "@/answers.txt"}}},
      {"answers and transcript", {{"LVRD_TRANSCRIPT", "@/answers.txt"}}},
      {"transcript and record", {{"LVRD_TRANSCRIPT", "@/out.txt"}, {"LVRD_RECORD", "@/out.txt"}}},
      {"record through a hard link", {{"LVRD_RECORD", "@/linked.txt"}}},
      {"transcript through a symlink", {{"LVRD_TRANSCRIPT", "@/symlinked.txt"}}},
      {"new file by two names", {{"LVRD_TRANSCRIPT", "new.txt"}, {"LVRD_RECORD", "./new.txt"}}},
      {"new file through a dangling link", {{"LVRD_TRANSCRIPT", "dangling.txt"}, {"LVRD_RECORD", "new.txt"}}},
      {"new file, the other way round", {{"LVRD_TRANSCRIPT", "new.txt"}, {"LVRD_RECORD", "dangling.txt"}}},
      {"answers not there yet", {{"LVRD_ANSWERS", "new.txt"}, {"LVRD_TRANSCRIPT", "./new.txt"}}},
  };
  for (const Row& row : rows) {
    InstallerSandbox box;
    box.WriteFile("out.txt", "kept\n");
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : row.env) env[name] = value[0] == '@' ? box.Root() + value.substr(1) : value;
    box.WriteFile("answers.txt", kInstall);
    ASSERT_EQ(link(box.Path("answers.txt").c_str(), box.Path("linked.txt").c_str()), 0);
    ASSERT_EQ(symlink(box.Path("answers.txt").c_str(), box.Path("symlinked.txt").c_str()), 0);
    ASSERT_EQ(symlink("new.txt", box.Path("dangling.txt").c_str()), 0);
    InstallerRun run = box.Run(kInstall, env);
    EXPECT_EQ(run.status, 2) << row.name << ": " << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("name the same file"), std::string::npos) << row.name << run.stderr_text;
    EXPECT_EQ(box.ReadFile("answers.txt"), kInstall) << row.name;
    EXPECT_EQ(box.ReadFile("out.txt"), "kept\n") << row.name;
    EXPECT_FALSE(box.Exists("new.txt")) << row.name;
    struct stat link_status;
    EXPECT_EQ(lstat(box.Path("dangling.txt").c_str(), &link_status), 0) << row.name;
    EXPECT_FALSE(box.Exists("drive/Lumivard")) << row.name;
  }
}

// A failed write is never a silent success: 74, the file and the error on
// standard error with the run's own outcome, and the end record where the
// transcript can still be written.
TEST(Unattended, FailedWritesEndWith74) {
  InstallerSandbox full_transcript;
  full_transcript.WriteRecordingBatch(0);
  InstallerRun run = full_transcript.Run(kInstall, {{"LVRD_TRANSCRIPT", "/dev/full"}});
  EXPECT_EQ(run.status, 74) << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("cannot write the transcript /dev/full: No space left on device "
                                 "(the run itself: installed, status 0)"),
            std::string::npos)
      << run.stderr_text;

  InstallerSandbox full_record;
  full_record.WriteRecordingBatch(0);
  run = full_record.Run(kInstall, {{"LVRD_RECORD", "/dev/full"}});
  EXPECT_EQ(run.status, 74) << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("cannot write the record file /dev/full"), std::string::npos) << run.stderr_text;
  EXPECT_EQ(run.end, R"({"event":"end","status":74,"reason":"output_error","file":"/dev/full",)"
                     R"("error":"ENOSPC","outcome":"installed","outcome_status":0})");

  // A file system that fills up part way through the run.
  for (const char* variable : {"LVRD_TRANSCRIPT", "LVRD_RECORD"}) {
    InstallerSandbox box;
    box.WriteRecordingBatch(0);
    box.WriteFile("small/.keep", "");
    TmpfsMount small(box.Path("small"), "size=8k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << small.error();
    // Leave a few hundred bytes: the first lines fit, the rest do not.
    box.WriteFile("small/filler", std::string(8192 - 300, 'f'));
    run = box.Run(kInstall, {{variable, box.Path("small/out")}});
    EXPECT_EQ(run.status, 74) << variable << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("small/out: No space left on device"), std::string::npos)
        << variable << run.stderr_text;
    EXPECT_TRUE(box.Exists("drive/Lumivard/lumivard") || box.Exists("batch-args")) << variable;
  }
}

// A transcript pipe with no reader ends the run at start instead of hanging.
TEST(Unattended, PipeWithoutReaderIsRefusedAtStart) {
  InstallerSandbox box;
  ASSERT_EQ(mkfifo(box.Path("pipe").c_str(), 0600), 0);
  for (const char* variable : {"LVRD_TRANSCRIPT", "LVRD_RECORD"}) {
    InstallerRun run = box.Finish(box.Start(kInstall, {{variable, box.Path("pipe")}}), 10);
    EXPECT_FALSE(run.hung) << variable;
    EXPECT_EQ(run.status, 2) << variable << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("No such device or address"), std::string::npos) << run.stderr_text;
    EXPECT_FALSE(box.Exists("drive/Lumivard")) << variable;
  }
}

// An answer file that never ends, or is larger than any real one, is refused
// without reading it all.
TEST(Unattended, HugeAnswerFilesAreRefused) {
  InstallerSandbox box;
  std::string big = std::string(kInstall) + "#" + std::string(2 << 20, 'x') + "\n";
  box.WriteFile("big.txt", big);
  for (std::string path : {std::string("/dev/zero"), box.Path("big.txt")}) {
    InstallerRun run = box.Finish(box.Start("", {{"LVRD_ANSWERS", path}}), 20);
    EXPECT_FALSE(run.hung) << path;
    EXPECT_EQ(run.status, 64) << path << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("larger than 1 MiB"), std::string::npos) << run.stderr_text;
    EXPECT_EQ(run.end, R"({"event":"end","status":64,"reason":"answers_malformed","message":"larger than 1 MiB"})");
  }
}

// The cap is exactly 1 MiB: a file of that size is read and replayed, one
// byte more is refused before any dialog.
TEST(Unattended, AnswerFileOfExactlyOneMebibyteIsRead) {
  const std::string answers = "102 cancel\n130 ok\n#";
  const size_t cap = 1 << 20;
  const std::pair<size_t, int> rows[] = {{cap, 1}, {cap + 1, 64}};
  for (const auto& [size, status] : rows) {
    InstallerSandbox box;
    std::string file = answers + std::string(size - answers.size() - 1, 'x') + "\n";
    ASSERT_EQ(file.size(), size);
    box.WriteFile("sized.txt", file);
    InstallerRun run = box.Run("", {{"LVRD_ANSWERS", box.Path("sized.txt")}});
    EXPECT_EQ(run.status, status) << size << ": " << run.stderr_text;
    EXPECT_EQ(run.end.find("\"reason\":\"cancelled\"") != std::string::npos, status == 1) << size << ": " << run.end;
  }
}

// The answer file is opened only to be compared with the transcript and the
// record, never waiting for a writer: a FIFO nobody writes to, named while
// another host answers, holds nothing up.
TEST(Unattended, AnswerFileThatIsAnIdleFifoHoldsNothingUp) {
  InstallerSandbox box;
  ASSERT_EQ(mkfifo(box.Path("fifo").c_str(), 0600), 0);
  pid_t pid = box.Start("", {{"LVRD_UI", "console"}, {"LVRD_ANSWERS", box.Path("fifo")}});
  InstallerRun run = box.Finish(pid, 10);
  EXPECT_FALSE(run.hung);
  // No input: the welcome dialog's close box.
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(run.end, R"({"event":"end","status":1,"reason":"cancelled"})");
}

// Nothing is undone on failure: a run cut short after the directory was
// made and before the batch ran leaves the directory and its zelenv for the
// admin to see, and the next run meets the directory that is there.
TEST(Unattended, RunCutShortBeforeTheBatchKeepsItsDirectory) {
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  InstallerRun cut = box.Run("102 ok\n105 ok\n106 ok\n");  // 132 comes first: 65
  EXPECT_EQ(cut.status, 65) << cut.stderr_text;
  EXPECT_TRUE(box.Exists("drive/Lumivard/zelenv"));
  EXPECT_FALSE(box.Exists("batch-args"));
  InstallerRun retry = box.Run(kInstall);
  EXPECT_EQ(retry.status, 65) << retry.stderr_text;
  EXPECT_NE(retry.end.find(R"("cause":"directory_exists")"), std::string::npos) << retry.end;
  // Nor once the batch has run, whatever it did.
  InstallerSandbox failed;
  failed.WriteRecordingBatch(3);
  InstallerRun batch = failed.Run("102 ok\n105 ok\n132 ok\n130 ok\n");
  EXPECT_EQ(batch.status, 1) << batch.stderr_text;
  EXPECT_TRUE(failed.Exists("drive/Lumivard/zelenv"));
}

// The batch inherits neither the transcript nor the record: a reader of a
// transcript pipe sees its end when the installer ends, not when the
// batch's last background child does.
TEST(Unattended, OutputFilesAreNotInheritedByTheBatch) {
  InstallerSandbox box;
  box.WriteFile("copy_lvrd", "#!/bin/sh\nls -l /proc/$$/fd > \"$(dirname \"$0\")/fds\"\nexit 0\n", true);
  InstallerRun run = box.Run(kInstall, {{"LVRD_RECORD", box.Path("record.txt")}});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  std::string fds = box.ReadFile("fds");
  EXPECT_FALSE(fds.empty());
  EXPECT_EQ(fds.find("transcript.jsonl"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("record.txt"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("answers.txt"), std::string::npos) << fds;
}

// The end a signal gives, wherever it arrives: a hang-up is the host lost,
// SIGTERM and SIGINT an interruption, 128 + the signal either way, and no
// cause, however the checks before it answered.
std::string SignalEndRecord(int signal_number) {
  return R"({"event":"end","status":)" + std::to_string(128 + signal_number) + R"(,"reason":")" +
         (signal_number == SIGHUP ? "host_lost" : "interrupted") + R"("})";
}

// Waits for `relative` to appear in the sandbox, then lets the traps be set.
bool WaitForFile(const InstallerSandbox& box, const std::string& relative) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!box.Exists(relative) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return box.Exists(relative);
}

// A signal sent to the installer while the batch runs reaches the batch; once
// the batch has ended the run ends at once with 128 + the signal, no dialog,
// and the run line keeps what the batch itself returned. The language
// caution accepted on the way is not the end's cause.
TEST(Unattended, SignalsDuringTheBatchStopTheRun) {
  struct Row {
    int signal_number;
    std::string batch;
    int batch_status;
  };
  const std::string wait_for_signal = "trap 'exit 7' TERM HUP INT\n: > \"$(dirname \"$0\")/started\"\n"
                                      "i=0; while [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n";
  const Row rows[] = {
      {SIGTERM, wait_for_signal, 7},
      {SIGHUP, wait_for_signal, 7},
      {SIGINT, wait_for_signal, 7},
      // A batch that traps the signal and finishes its work anyway.
      {SIGTERM,
       "trap 'done=1' TERM\n: > \"$(dirname \"$0\")/started\"\n"
       "i=0; while [ $i -lt 200 ] && [ -z \"${done:-}\" ]; do sleep 0.1; i=$((i+1)); done\nexit 0\n",
       0},
  };
  for (const Row& row : rows) {
    InstallerSandbox box;
    box.WriteFile("copy_lvrd", "#!/bin/sh\n" + row.batch, true);
    pid_t pid = box.Start("102 ok\n131 ok\n105 ok\n132 ok\n106 ok\n", {{"LC_ALL", "en_US.UTF-8"}});
    ASSERT_TRUE(WaitForFile(box, "started"));
    kill(pid, row.signal_number);
    InstallerRun run = box.Finish(pid, 15);
    EXPECT_FALSE(run.hung) << row.signal_number;
    EXPECT_EQ(run.status, 128 + row.signal_number) << run.stderr_text;
    EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 131, 105, 132})) << row.signal_number;
    ASSERT_FALSE(run.transcript.empty());
    EXPECT_NE(run.transcript.back().find(R"("status":)" + std::to_string(row.batch_status) + "}"),
              std::string::npos)
        << run.transcript.back();
    EXPECT_EQ(run.end, SignalEndRecord(row.signal_number));
    EXPECT_EQ(run.stderr_text.find("cause:"), std::string::npos) << run.stderr_text;
  }
}

// Between two dialogs the answers host is busy for a moment only; a signal
// then ends the run when the next dialog opens, with its end record, not by
// killing the process without one.
TEST(Unattended, SignalsBetweenDialogsEndTheRunWithItsRecord) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    InstallerSandbox box;
    box.WriteRecordingBatch(0);
    pid_t pid = box.Start("102 ok\n131 ok\n105 ok\n132 ok\n106 ok\n",
                          {{"LC_ALL", "en_US.UTF-8"},
                           {"LD_PRELOAD", LVRD_STALL_MKDIR},
                           {"LVRD_STALL_MARK", box.Path("in-mkdir")}});
    ASSERT_TRUE(WaitForFile(box, "in-mkdir"));
    kill(pid, signal_number);
    InstallerRun run = box.Finish(pid, 15);
    EXPECT_FALSE(run.hung) << signal_number;
    EXPECT_EQ(run.status, 128 + signal_number) << signal_number << run.stderr_text;
    EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 131, 105, 132})) << signal_number;
    EXPECT_EQ(run.end, SignalEndRecord(signal_number));
    EXPECT_FALSE(box.Exists("batch-args")) << "the batch must not run";
  }
}

// A link planted as zelenv between the directory's creation and the write
// is refused: the zelenv abort, and nothing written where the link points.
TEST(Unattended, PlantedZelenvLinkIsRefused) {
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  box.WriteFile("elsewhere", "not yours\n");
  InstallerRun run = box.Run("102 ok\n105 ok\n130 ok\n",
                             {{"LD_PRELOAD", LVRD_PLANT_ZELENV}, {"LVRD_PLANT_TARGET", box.Path("elsewhere")}});
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedText(run.transcript, 130), "zelenv が作成できませんでした。");
  EXPECT_EQ(box.ReadFile("elsewhere"), "not yours\n");
  EXPECT_FALSE(box.Exists("batch-args")) << "the batch must not run";
  EXPECT_EQ(run.end, R"({"event":"end","status":1,"reason":"zelenv","cause":"zelenv_not_written","error":"EEXIST"})");
}

// Without its text converters the installer says so and stops, rather than
// showing every Japanese character as '?'.
TEST(Unattended, MissingConvertersStopAtStart) {
  InstallerSandbox box;
  InstallerRun run = box.Run(kInstall, {{"LD_PRELOAD", LVRD_NO_ICONV}});
  EXPECT_EQ(run.status, 2) << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("cannot convert between CP932 and UTF-8"), std::string::npos) << run.stderr_text;
  EXPECT_TRUE(run.transcript.empty());
  EXPECT_FALSE(box.Exists("drive/Lumivard"));
}

}  // namespace
