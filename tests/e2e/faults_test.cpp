// Faults an installer meets in the field, end to end: nothing lost, nothing
// reported as success.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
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

TEST(Faults, ReadOnlyParentDirectory) {
  InstallerSandbox box;
  box.WriteFile("ro/.keep", "");
  // Read-only for root too, unlike a directory without write permission.
  TmpfsMount ro(box.Path("ro"), "size=100m", MS_RDONLY);
  if (!ro.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  InstallerRun run = box.Run("102 ok\n105 ok=D:\\app\n131 ok\n131 cancel\n130 ok\n",
                             {{"LVRD_DRIVE_D", box.Path("ro")}});
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 105, 131, 131, 130}));
  EXPECT_EQ(OpenedText(run.transcript, 131, 1), "指定したディレクトリを作成することができません。");
  EXPECT_EQ(OpenedText(run.transcript, 130), "インストールディレクトリを確認してください。");
}

// The errno that kept the directory from being made is in the end record,
// as a run line has it, and said in words on standard error.
TEST(Faults, DirectoryNotMadeSaysWhy) {
  struct Row {
    const char* error;
    const char* words;
  };
  const Row rows[] = {{"EROFS", "Read-only file system"},
                      {"ENOSPC", "No space left on device"},
                      {"EACCES", "Permission denied"}};
  for (const Row& row : rows) {
    InstallerSandbox box;
    box.WriteFile("d/.keep", "");
    std::map<std::string, std::string> env = {{"LVRD_DRIVE_D", box.Path("d") + ":fixed"}};
    std::unique_ptr<TmpfsMount> mount;
    if (row.error == std::string("EROFS")) mount = std::make_unique<TmpfsMount>(box.Path("d"), "size=100m", MS_RDONLY);
    if (row.error == std::string("ENOSPC"))  // room for the space check, no inode for the directory
      mount = std::make_unique<TmpfsMount>(box.Path("d"), "size=100m,nr_inodes=1");
    if (mount && !mount->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    if (row.error == std::string("EACCES")) {
      chmod(box.Path("d").c_str(), 0555);
      env["LD_PRELOAD"] = LVRD_NO_DAC_OVERRIDE;
    }
    InstallerRun run = box.Run("102 ok\n105 ok=D:\\app\n131 cancel\n130 ok\n", env);
    chmod(box.Path("d").c_str(), 0755);
    EXPECT_EQ(run.status, 1) << run.stderr_text;
    EXPECT_EQ(run.end, std::string(R"({"event":"end","status":1,"reason":"install_directory",)") +
                           R"("cause":"directory_not_made","error":")" + row.error + "\"}");
    EXPECT_NE(run.stderr_text.find(std::string("could not be created: ") + row.words), std::string::npos)
        << run.stderr_text;
  }
}

TEST(Faults, FileSystemFullWhileWritingZelenv) {
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  box.WriteFile("full/.keep", "");
  // Room for the space check and the directory, no inode left for zelenv.
  TmpfsMount full(box.Path("full"), "size=100m,nr_inodes=2");
  if (!full.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  InstallerRun run = box.Run("102 ok\n105 ok=D:\\app\n131 ok\n130 ok\n", {{"LVRD_DRIVE_D", box.Path("full")}});
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  EXPECT_EQ(OpenedText(run.transcript, 130), "zelenv が作成できませんでした。");
  EXPECT_NE(run.end.find(R"("cause":"zelenv_not_written","error":"ENOSPC")"), std::string::npos) << run.end;
  // The directory it made stays; the zelenv it could not finish does not,
  // so nothing passes for a written one.
  EXPECT_TRUE(box.Exists("full/app"));
  EXPECT_FALSE(box.Exists("full/app/zelenv"));
  EXPECT_FALSE(box.Exists("batch-args")) << "the batch must not run";
}

TEST(Faults, InstallerInterruptedWhileTheBatchRuns) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    InstallerSandbox box;
    // The batch and a child of its own both report the signal they get.
    box.WriteFile("copy_lvrd",
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "(trap 'echo grandchild >> \"$here/got\"; exit 1' TERM INT; sleep 5 & wait) &\n"
                  "trap 'echo batch >> \"$here/got\"; exit 1' TERM INT\n"
                  "echo started > \"$here/started\"\n"
                  "sleep 30 & wait\n",
                  true);
    pid_t pid = box.Start("102 ok\n105 ok\n132 ok\n130 ok\n");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!box.Exists("started") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(box.Exists("started"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the traps be set
    kill(pid, signal_number);
    InstallerRun run = box.Finish(pid);
    // Stop means stop: once the batch has ended, no dialog, the batch's own
    // status in the run line, and the signal in the exit status.
    EXPECT_EQ(run.status, 128 + signal_number) << run.stderr_text;
    EXPECT_EQ(OpenedDialogs(run.transcript), (std::vector<int>{102, 105, 132}));
    ASSERT_FALSE(run.transcript.empty());
    EXPECT_EQ(run.transcript.back(), R"({"event":"run","command":"copy_lvrd C:\\Lumivard    Z:\\usr\\lib","status":1})");
    EXPECT_EQ(run.end, R"({"event":"end","status":)" + std::to_string(128 + signal_number) +
                           R"(,"reason":"interrupted"})");
    EXPECT_EQ(run.stderr_text.find("left unused"), std::string::npos) << run.stderr_text;
    std::string got = box.ReadFile("got");
    EXPECT_NE(got.find("batch"), std::string::npos) << got;
    // sh starts background jobs with SIGINT ignored, so only SIGTERM can reach this one.
    if (signal_number == SIGTERM) {
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
      while (got.find("grandchild") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = box.ReadFile("got");
      }
      EXPECT_NE(got.find("grandchild"), std::string::npos) << got;
    }
    EXPECT_TRUE(box.Exists("drive/Lumivard/zelenv"));
  }
}

TEST(Faults, HostileAnswerFiles) {
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  std::string huge = "C:\\" + std::string(1000 * 1000, 'x');
  InstallerRun long_line = box.Run("102 ok\n105 ok=" + huge + "\n132 ok\n105 cancel\n130 ok\n");
  EXPECT_EQ(long_line.status, 1) << long_line.stderr_text;
  EXPECT_EQ(OpenedText(long_line.transcript, 105, 1), huge);

  InstallerRun binary = box.Run(std::string("\x7F" "ELF\0\0\x01\xFF\xFE", 9));
  EXPECT_EQ(binary.status, 64);
  EXPECT_NE(binary.stderr_text.find(":1:"), std::string::npos);
}

}  // namespace
