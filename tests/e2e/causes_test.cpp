// Every stop the machine's state causes names its cause in the end record
// and, in English, on standard error, whatever the answer file expected.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_installer.h"
#include "tests/support/tmpfs_mount.h"

namespace {

using lvrd::testing::InstallerRun;
using lvrd::testing::InstallerSandbox;

// An admin's answer file: everything expected to go through.
std::string Straight(const std::string& path) { return "102 ok\n105 ok=" + path + "\n132 ok\n106 ok\n"; }

// The value of "name" in a one-line JSON record, as its raw text.
std::string Member(const std::string& record, const std::string& name) {
  std::string key = "\"" + name + "\":";
  size_t at = record.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  size_t end = record[at] == '"' ? record.find('"', at + 1) + 1 : record.find_first_of(",}", at);
  return record.substr(at, end - at);
}

TEST(Causes, EachCheckThatStopsTheRunIsNamed) {
  struct Row {
    const char* cause;
    std::string answers;
    std::map<std::string, std::string> env;  // "@" stands for the sandbox
    int batch_status;
    std::string words;  // on standard error
    std::string reason = "answers_mismatch";
  };
  const Row rows[] = {
      {"not_japanese", Straight("C:\\Lumivard"), {{"LC_ALL", "en_US.UTF-8"}}, 0, "not Japanese"},
      {"path_too_long", Straight("C:\\" + std::string(760, 'a')), {}, 0, "longer than 750 bytes"},
      // Measured as typed: the dots and blanks the file system would trim
      // still count.
      {"path_too_long", Straight("C:\\Lumivard" + std::string(800, '.')), {}, 0, "longer than 750 bytes"},
      {"path_too_long", Straight("C:\\Lumivard" + std::string(800, ' ')), {}, 0, "longer than 750 bytes"},
      // The information box that says so matches "132 ok"; the prompt shown
      // again is what the file did not expect.
      {"drive_not_found", Straight("Q:\\Lumivard"), {}, 0, "drive is not recognised"},
      {"drive_removable", Straight("D:\\app"), {{"LVRD_DRIVE_D", "@:removable"}}, 0, "removable"},
      {"drive_remote", Straight("D:\\app"), {{"LVRD_DRIVE_D", "@:remote"}}, 0, "network drive"},
      {"drive_cdrom", Straight("D:\\app"), {{"LVRD_DRIVE_D", "@:cdrom"}}, 0, "CD-ROM"},
      {"drive_ramdisk", Straight("D:\\app"), {{"LVRD_DRIVE_D", "@:ramdisk"}}, 0, "RAM disk"},
      {"drive_unknown", Straight("D:\\app"), {{"LVRD_DRIVE_D", "@:unknown"}}, 0, "kind is unknown"},
      {"directory_exists", Straight("C:\\there"), {}, 0, "directory exists"},
      {"directory_not_made", Straight("C:\\a|b"), {}, 0, "could not be created"},
      {"no_system_directory", Straight("C:\\Lumivard"), {{"LVRD_SYSTEM_DIR", "C:\\" + std::string(300, 'x')}}, 0,
       "system directory"},
      {"batch_failed", Straight("C:\\Lumivard"), {}, 3, "batch failed"},
      // The user's own answers can meet the same checks: the end is the
      // user's, the cause still the machine's.
      {"directory_exists", "102 ok\n105 ok=C:\\there\n131 cancel\n130 ok\n", {}, 0, "directory exists",
       "install_directory"},
      {"drive_cdrom", "102 ok\n105 ok=D:\\app\n131 cancel\n105 cancel\n130 ok\n", {{"LVRD_DRIVE_D", "@:cdrom"}}, 0,
       "CD-ROM", "release_notes"},
  };
  for (const Row& row : rows) {
    InstallerSandbox box;
    box.WriteRecordingBatch(row.batch_status);
    box.WriteFile("drive/there/keep", "");
    std::map<std::string, std::string> env = row.env;
    for (auto& [name, value] : env)
      if (value.rfind("@", 0) == 0) value.replace(0, 1, box.Root());
    InstallerRun run = box.Run(row.answers, env);
    EXPECT_EQ(run.status, row.reason == "answers_mismatch" ? 65 : 1) << row.cause << "\n" << run.stderr_text;
    EXPECT_EQ(Member(run.end, "reason"), "\"" + row.reason + "\"") << row.cause << ": " << run.end;
    EXPECT_EQ(Member(run.end, "cause"), std::string("\"") + row.cause + "\"") << run.end;
    EXPECT_NE(run.stderr_text.find(std::string("cause: ") + row.cause), std::string::npos) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find(row.words), std::string::npos) << row.cause << ": " << run.stderr_text;
  }
}

TEST(Causes, FreeSpaceShortIsNamed) {
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  box.WriteFile("small/.keep", "");
  lvrd::testing::TmpfsMount small(box.Path("small"), "size=40m");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << small.error();
  InstallerRun run = box.Run(Straight("D:\\app"), {{"LVRD_DRIVE_D", box.Path("small") + ":fixed"}});
  EXPECT_EQ(run.status, 65) << run.stderr_text;
  EXPECT_EQ(Member(run.end, "cause"), "\"disk_space\"") << run.end;
  EXPECT_EQ(Member(run.end, "shown"), "130") << run.end;
  EXPECT_NE(run.stderr_text.find("less free space than the install needs"), std::string::npos) << run.stderr_text;
}

// Nothing the machine said steers a run that installs, nor one the user
// ends before any check answered.
TEST(Causes, NoneWhereNothingSteeredTheRun) {
  const char* answers[] = {"102 ok\n105 ok\n132 ok\n106 ok\n", "102 cancel\n130 ok\n", "102 ok\n105 cancel\n130 ok\n"};
  for (const char* file : answers) {
    InstallerSandbox box;
    box.WriteRecordingBatch(0);
    InstallerRun run = box.Run(file);
    EXPECT_EQ(Member(run.end, "cause"), "") << run.end;
    EXPECT_EQ(run.stderr_text.find("cause:"), std::string::npos) << run.stderr_text;
  }
  // A caution accepted still counts once the run ends short of installing,
  // but an install that went through carries none.
  InstallerSandbox box;
  box.WriteRecordingBatch(0);
  InstallerRun run = box.Run("102 ok\n131 ok\n105 ok\n132 ok\n106 ok\n", {{"LC_ALL", "en_US.UTF-8"}});
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.end, R"({"event":"end","status":0,"reason":"installed"})");
}

}  // namespace
