// One transcript, one run: the start record names the installer's pid, the
// file is locked for the whole run, and a second run on it is refused
// without touching it; a run that died leaves it unlocked.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/run_installer.h"
#include "tests/support/text_files.h"

namespace {

using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;

const char kInstall[] = "102 ok\n105 ok\n132 ok\n106 ok\n";

// A batch that says it started, then waits until told to finish, or until
// its sandbox is gone: a test that stops early must not leave it behind.
void WriteWaitingBatch(InstallerSandbox& box) {
  box.WriteFile("copy_lvrd",
                "#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                ": > \"$d/started\"\n"
                "while [ ! -e \"$d/finish\" ] && [ -e \"$d/copy_lvrd\" ]; do sleep 0.05; done\n",
                true);
}

bool WaitFor(InstallerSandbox& box, const std::string& file) {
  for (int i = 0; i < 200; ++i) {
    if (box.Exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Whether some process holds a lock on `path`, asked as a script would.
bool Locked(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

std::vector<std::string> Lines(const std::string& path) {
  return lvrd::testing::NonEmptyLines(lvrd::testing::ReadWholeFile(path));
}

// A run whose batch waits, with `variable` naming `path`: the pid once the
// batch has started, else -1.
pid_t StartHolding(InstallerSandbox& box, const std::string& variable, const std::string& path) {
  WriteWaitingBatch(box);
  pid_t pid = box.Start(kInstall, {{variable, path}});
  return WaitFor(box, "started") ? pid : -1;
}

TEST(TranscriptLock, SecondRunOnAHeldTranscriptIsRefusedAndTheFirstGoesOn) {
  InstallerSandbox box;
  const std::string shared = box.Path("shared.jsonl");
  pid_t first = StartHolding(box, "LVRD_TRANSCRIPT", shared);
  ASSERT_GT(first, 0);
  EXPECT_TRUE(Locked(shared));
  std::vector<std::string> before = Lines(shared);
  ASSERT_FALSE(before.empty());
  EXPECT_NE(before[0].find(",\"pid\":" + std::to_string(first) + "}"), std::string::npos) << before[0];

  InstallerSandbox other;
  other.WriteRecordingBatch(0);
  InstallerRun second = other.Run(kInstall, {{"LVRD_TRANSCRIPT", shared}});
  EXPECT_EQ(second.status, 2) << second.stderr_text;
  EXPECT_NE(second.stderr_text.find("held by another run"), std::string::npos) << second.stderr_text;
  EXPECT_EQ(Lines(shared), before) << "the held transcript was touched";
  EXPECT_FALSE(other.Exists("drive/Lumivard"));

  box.WriteFile("finish", "");
  InstallerRun done = box.Finish(first, 30);
  EXPECT_EQ(done.status, 0) << done.stderr_text;
  std::vector<std::string> lines = Lines(shared);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), before.front());
  EXPECT_EQ(lines.back(), R"({"event":"end","status":0,"reason":"installed"})");
  EXPECT_FALSE(Locked(shared));
}

TEST(TranscriptLock, ARunThatDiedLeavesNoLockAndNoEndRecord) {
  InstallerSandbox box;
  WriteWaitingBatch(box);
  const std::string path = box.Path("transcript.jsonl");
  pid_t run = box.Start(kInstall);
  ASSERT_TRUE(WaitFor(box, "started"));
  EXPECT_TRUE(Locked(path));
  kill(run, SIGKILL);
  int status = 0;
  waitpid(run, &status, 0);
  box.WriteFile("finish", "");  // the batch, left behind, ends too
  EXPECT_FALSE(Locked(path));
  std::vector<std::string> lines = Lines(path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind(R"({"event":"start")", 0), 0u);
  EXPECT_EQ(lines.back().find(R"("event":"end")"), std::string::npos) << lines.back();
}

// The record file is held as the transcript is: a second run given it ends
// at once and leaves it to the run that holds it, whose lines stay whole.
TEST(RecordLock, SecondRunOnAHeldRecordIsRefused) {
  InstallerSandbox box;
  const std::string shared = box.Path("record.txt");
  pid_t first = StartHolding(box, "LVRD_RECORD", shared);
  ASSERT_GT(first, 0);
  EXPECT_TRUE(Locked(shared));
  std::string before = box.ReadFile("record.txt");

  InstallerSandbox other;
  other.WriteRecordingBatch(0);
  InstallerRun second = other.Run("102 ok\n105 ok=C:\\Elsewhere\n132 ok\n106 ok\n",
                                  {{"LVRD_RECORD", shared}, {"LVRD_TRANSCRIPT", other.Path("own.jsonl")}});
  EXPECT_EQ(second.status, 2) << second.stderr_text;
  EXPECT_NE(second.stderr_text.find("LVRD_RECORD " + shared + " is held by another run"), std::string::npos)
      << second.stderr_text;
  EXPECT_EQ(box.ReadFile("record.txt"), before) << "the held record file was touched";
  EXPECT_FALSE(other.Exists("drive/Elsewhere"));
  EXPECT_FALSE(other.Exists("own.jsonl")) << "a transcript made for a refused run";

  box.WriteFile("finish", "");
  InstallerRun done = box.Finish(first, 30);
  EXPECT_EQ(done.status, 0) << done.stderr_text;
  EXPECT_EQ(box.ReadFile("record.txt"), "# Recorded by lvrd_install; replay with LVRD_ANSWERS=FILE.\n"
                                        "102 ok\n105 ok=C:\\Lumivard\n132 ok\n106 ok\n");
  EXPECT_FALSE(Locked(shared));
}

// A file somebody else locked, such as a wrapper script's, is never
// emptied by a run that cannot take the lock.
TEST(TranscriptLock, AForeignLockKeepsTheFileAsItWas) {
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  box.WriteFile("held.jsonl", "kept\n");
  int fd = open(box.Path("held.jsonl").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  InstallerRun run = box.Run(kInstall, {{"LVRD_TRANSCRIPT", box.Path("held.jsonl")}, {"LVRD_RECORD", "new.txt"}});
  close(fd);
  EXPECT_EQ(run.status, 2) << run.stderr_text;
  EXPECT_EQ(box.ReadFile("held.jsonl"), "kept\n");
  EXPECT_FALSE(box.Exists("new.txt")) << "a record file made for a refused run";
  EXPECT_FALSE(box.Exists("drive/Lumivard"));
}

}  // namespace
