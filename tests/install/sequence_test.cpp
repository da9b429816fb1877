// The install sequence on fake system services: the order of the checks,
// what is asked of the system, and the command line the batch gets.
#include <gtest/gtest.h>

#include "install/install_sequence.h"
#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/fakes/fake_file_service.h"
#include "platform/system/fakes/fake_language_service.h"
#include "platform/system/fakes/recording_command_interpreter.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "tests/support/scripted_host.h"

namespace {

using lvrd::testing::ScopedHost;
using lvrd::testing::ScriptedHost;

class SequenceTest : public ::testing::Test {
 protected:
  // Drive C is fixed with 1 GiB free, so the space check passes unless a test changes it.
  SequenceTest() {
    drives.SetDrive('C', DRIVE_FIXED, lvrd::FakeDriveService::FiguresForFreeBytes(1ull << 30));
  }
  ScriptedHost host;
  ScopedHost scope{host, res::InstallerResources()};
  lvrd::FakeDriveService drives;
  lvrd::FakeLanguageService language;
  lvrd::FakeFileService files;
  lvrd::RecordingCommandInterpreter batch{0};
  std::unique_ptr<lvrd::ScopedSystemServices> services;
  InstallCause cause = InstallCause::kNone;

  // Each test calls Use before RunInstallSequence; the system directory is converted to CP932, and
  // the unique_ptr lets each test choose it after the fixture is built.
  void Use(std::string system_directory) {
    services = std::make_unique<lvrd::ScopedSystemServices>(
        lvrd::SystemServices{&drives, &language, &files, &batch, lvrd::text::Utf8ToCp932(system_directory)});
  }
};

TEST_F(SequenceTest, CommandLineIsTheBatchNameThePathFourSpacesAndTheSystemDirectory) {
  Use("C:\\WINDOWS\\SYSTEM");
  // Ok on each dialog in turn accepts the default C:\\Lumivard, which is made, gets a zelenv and
  // is passed to the batch.
  host.ThenOk(105).ThenOk(132).ThenOk(106);
  EXPECT_EQ(RunInstallSequence(cause), InstallEnd::kInstalled);
  EXPECT_EQ(cause, InstallCause::kNone);
  EXPECT_EQ(batch.Commands(), (std::vector<std::string>{"copy_lvrd C:\\Lumivard    C:\\WINDOWS\\SYSTEM"}));
  EXPECT_EQ(files.MadeDirectories(), (std::vector<std::string>{"C:\\Lumivard"}));
  EXPECT_TRUE(files.FileBytes("C:\\Lumivard\\zelenv").has_value());
}

TEST_F(SequenceTest, PathsWithBlanksAreQuotedForTheBatch) {
  Use("C:\\Program Files\\System");
  files.AddDirectory("C:\\My Apps");
  // The parent must exist in the fake for the install directory to be made; each path with a blank
  // is quoted as a whole.
  host.ThenType(105, "C:\\My Apps\\Lumivard").ThenOk(132).ThenOk(106);
  EXPECT_EQ(RunInstallSequence(cause), InstallEnd::kInstalled);
  EXPECT_EQ(batch.Commands(),
            (std::vector<std::string>{"copy_lvrd \"C:\\My Apps\\Lumivard\"    \"C:\\Program Files\\System\""}));
}

TEST_F(SequenceTest, LengthIsCheckedBeforeTheDriveIsAskedAbout) {
  Use("Z:\\usr\\lib");
  // 3 + 748 = 751 bytes, which the sequence refuses before it queries any drive; Cancel on the
  // second prompt then leads to the 130 notice.
  std::string too_long = "C:\\" + std::string(748, 'a');
  host.ThenType(105, too_long).ThenOk(132).ThenCancel(105).ThenOk(130);
  EXPECT_EQ(RunInstallSequence(cause), InstallEnd::kReleaseNotes);
  EXPECT_EQ(cause, InstallCause::kPathTooLong);
  EXPECT_TRUE(drives.Queries().empty());
  // Shown()[0] is the prompt, [1] the 132 notice and [2] the prompt again, holding the rejected
  // text.
  EXPECT_EQ(host.Shown()[2].text, too_long);  // shown again as typed
  EXPECT_TRUE(batch.Commands().empty());
}

TEST_F(SequenceTest, TheRootIsTheFirstThreeBytes) {
  Use("Z:\\usr\\lib");
  drives.SetDrive('D', DRIVE_FIXED, lvrd::FakeDriveService::FiguresForFreeBytes(1ull << 30));
  files.AddDrive('D');
  // "D:" is shorter than three bytes, so it is queried as is; the empty path is queried as "".
  host.ThenType(105, "D:").ThenOk(131).ThenType(105, "").ThenOk(132).ThenCancel(105).ThenOk(130);
  EXPECT_EQ(RunInstallSequence(cause), InstallEnd::kReleaseNotes);
  // The last check that answered anything but "fine": "" names no drive.
  EXPECT_EQ(cause, InstallCause::kDriveNotFound);
  // "D:" names the root itself, which exists; "" names no drive.
  ASSERT_GE(drives.Queries().size(), 3u);
  EXPECT_EQ(drives.Queries()[0], "D:");
  EXPECT_EQ(drives.Queries().back(), "");
}

TEST_F(SequenceTest, BatchFailureKeepsTheDirectoryAndZelenv) {
  Use("Z:\\usr\\lib");
  // A non-zero batch status ends with kBatch and kBatchFailed; nothing made earlier is removed.
  batch.SetStatus(3);
  host.ThenOk(105).ThenOk(132).ThenOk(130);
  EXPECT_EQ(RunInstallSequence(cause), InstallEnd::kBatch);
  EXPECT_EQ(cause, InstallCause::kBatchFailed);
  EXPECT_EQ(host.Shown().back().text, "インストールバッチコマンドでエラーが発生しました。");
  EXPECT_TRUE(files.HasDirectory("C:\\Lumivard"));
  EXPECT_TRUE(files.FileBytes("C:\\Lumivard\\zelenv").has_value());
}

TEST_F(SequenceTest, ZelenvFailureAbandonsBeforeTheBatch) {
  Use("Z:\\usr\\lib");
  // Failing the close of zelenv stops the run before the batch, but the directory made before it
  // stays.
  files.FailClose(ENOSPC);
  host.ThenOk(105).ThenOk(130);
  EXPECT_EQ(RunInstallSequence(cause), InstallEnd::kZelenv);
  EXPECT_EQ(cause, InstallCause::kZelenvNotWritten);
  EXPECT_EQ(host.Shown().back().text, "zelenv が作成できませんでした。");
  EXPECT_TRUE(files.HasDirectory("C:\\Lumivard"));
  EXPECT_TRUE(batch.Commands().empty());
}

}  // namespace
