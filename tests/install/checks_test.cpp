// The language, drive and free-space checks against fake system services:
// which dialogs they show, with which texts, and what they return.
#include <gtest/gtest.h>

#include "install/checks.h"
#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/fakes/fake_language_service.h"
#include "platform/system/system_services.h"
#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "tests/support/scripted_host.h"

namespace {

using lvrd::DialogWindow;
using lvrd::testing::ScopedHost;
using lvrd::testing::ScriptedHost;

// How the user answers a dialog.
enum class Reply { Ok, Cancel, Escape, Close };

// Queues one scripted answer for dialog `idd` on `host`, mapping each Reply to its own
// ScriptedHost call so that the test tables can hold replies as plain data.
void Answer(ScriptedHost& host, int idd, Reply reply) {
  switch (reply) {
    case Reply::Ok: host.ThenOk(idd); break;
    case Reply::Cancel: host.ThenCancel(idd); break;
    case Reply::Escape: host.ThenEscape(idd); break;
    case Reply::Close: host.ThenClose(idd); break;
  }
}

// Members are built in declaration order: the host exists before `scope` installs it with the
// installer resources, and both fakes exist before `services` points at them. Destruction runs in
// reverse, so the services go before the fakes they refer to.
class ChecksTest : public ::testing::Test {
 protected:
  ScriptedHost host;
  ScopedHost scope{host, res::InstallerResources()};
  lvrd::FakeDriveService drives;
  lvrd::FakeLanguageService language;
  // Only the drive and language services are set; the file service, command interpreter and system
  // directory are left null or empty for these checks.
  lvrd::ScopedSystemServices services{lvrd::SystemServices{&drives, &language, nullptr, nullptr, {}}};

  // Flattens every dialog the fixture's host has shown into (idd, text) pairs, so a whole dialog
  // sequence can be compared with one EXPECT_EQ.
  std::vector<std::pair<int, std::string>> Shown() const {
    std::vector<std::pair<int, std::string>> shown;
    for (const auto& dialog : host.Shown()) shown.emplace_back(dialog.idd, dialog.text);
    return shown;
  }
};

TEST_F(ChecksTest, Language) {
  struct Row {
    LANGID language;
    std::vector<Reply> replies;  // to the caution, then the abort notice
    int result;
    std::vector<int> dialogs;
    InstallCause cause;
  };
  const InstallCause none = InstallCause::kNone, not_japanese = InstallCause::kNotJapanese;
  // Only 0x0411 passes with no dialog. Every other id gets the 131 caution: Ok there returns 1 but
  // still sets kNotJapanese, and any other reply leads to the 130 notice and returns 0. 0x0811 is
  // treated like a non-Japanese id here.
  const Row rows[] = {
      {0x0411, {}, 1, {}, none},
      // Accepted, it still steered the run: a later stop counts it.
      {0x0409, {Reply::Ok}, 1, {131}, not_japanese},
      {0x0409, {Reply::Cancel, Reply::Ok}, 0, {131, 130}, not_japanese},
      {0x0000, {Reply::Escape, Reply::Close}, 0, {131, 130}, not_japanese},
      {0x0811, {Reply::Close, Reply::Ok}, 0, {131, 130}, not_japanese},  // Japanese, another sub-language
  };
  for (const Row& row : rows) {
    // Each row gets its own scripted host and scope, so dialogs and queued answers from one row
    // never reach the next.
    ScriptedHost local;
    ScopedHost local_scope(local, res::InstallerResources());
    language.SetLanguage(row.language);
    // replies[0] always answers the 131 caution and replies[1] the 130 notice; nothing is queued
    // for rows that expect no dialog.
    if (!row.replies.empty()) Answer(local, 131, row.replies[0]);
    if (row.replies.size() > 1) Answer(local, 130, row.replies[1]);
    // Starts at kNone so the row can tell whether CheckLanguage set the cause; std::hex makes
    // failure messages print the id in hex.
    InstallCause cause = InstallCause::kNone;
    EXPECT_EQ(CheckLanguage(cause), row.result) << std::hex << row.language;
    EXPECT_EQ(cause, row.cause) << std::hex << row.language;
    EXPECT_EQ(local.ShownIds(), row.dialogs);
    if (!row.dialogs.empty()) {
      EXPECT_EQ(local.Shown()[0].text, "Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？");
    }
    if (row.dialogs.size() > 1) {
      EXPECT_EQ(local.Shown()[1].text, "日本語環境を確認してください。");
    }
  }
}

TEST_F(ChecksTest, DriveTypes) {
  struct Row {
    UINT type;
    std::vector<Reply> replies;
    int result;
    std::vector<std::pair<int, std::string>> shown;
  };
  const std::string d = "D:\\";
  // The cause CheckDrive must set for each drive type, whatever the reply. For example,
  // DRIVE_UNKNOWN answered with Ok still returns 1 but leaves kDriveUnknown.
  const std::pair<UINT, InstallCause> causes[] = {
      {DRIVE_FIXED, InstallCause::kNone},
      {DRIVE_NO_ROOT_DIR, InstallCause::kDriveNotFound},
      {DRIVE_UNKNOWN, InstallCause::kDriveUnknown},
      {DRIVE_REMOVABLE, InstallCause::kDriveRemovable},
      {DRIVE_REMOTE, InstallCause::kDriveRemote},
      {DRIVE_CDROM, InstallCause::kDriveCdrom},
      {DRIVE_RAMDISK, InstallCause::kDriveRamdisk},
  };
  // DRIVE_FIXED passes silently. DRIVE_NO_ROOT_DIR shows only the 132 notice and returns 0.
  // DRIVE_UNKNOWN continues on Ok, and on Cancel adds the 132 "check the drive" notice. The other
  // types continue on Ok and refuse on any other answer, with no second dialog.
  const Row rows[] = {
      {DRIVE_FIXED, {}, 1, {}},
      {DRIVE_NO_ROOT_DIR, {Reply::Ok}, 0,
       {{132, d + "ドライブは認識できません。ドライブを含む絶対パスで指定していますか？"}}},
      {DRIVE_UNKNOWN, {Reply::Ok}, 1, {{131, d + "ドライブのタイプがわかりません"}}},
      {DRIVE_UNKNOWN, {Reply::Cancel, Reply::Ok}, 0,
       {{131, d + "ドライブのタイプがわかりません"}, {132, d + "ドライブを確認してください"}}},
      {DRIVE_REMOVABLE, {Reply::Ok}, 1, {{131, d + "ドライブは取り外し可能なデバイスです"}}},
      {DRIVE_REMOVABLE, {Reply::Cancel}, 0, {{131, d + "ドライブは取り外し可能なデバイスです"}}},
      {DRIVE_REMOTE, {Reply::Ok}, 1, {{131, d + "ドライブはリモートディスクです。"}}},
      {DRIVE_REMOTE, {Reply::Escape}, 0, {{131, d + "ドライブはリモートディスクです。"}}},
      {DRIVE_CDROM, {Reply::Ok}, 1, {{131, d + "ドライブはＣＤＲＯＭです。"}}},
      {DRIVE_CDROM, {Reply::Close}, 0, {{131, d + "ドライブはＣＤＲＯＭです。"}}},
      {DRIVE_RAMDISK, {Reply::Ok}, 1, {{131, d + "ドライブはラムディスクです。"}}},
      {DRIVE_RAMDISK, {Reply::Cancel}, 0, {{131, d + "ドライブはラムディスクです。"}}},
  };
  for (const Row& row : rows) {
    ScriptedHost local;
    ScopedHost local_scope(local, res::InstallerResources());
    drives.SetDrive('D', row.type);
    // The expected dialog ids in order, so replies[i] answers the i-th expected dialog; no row has
    // more replies than dialogs.
    std::vector<int> ids;
    for (const auto& [idd, text] : row.shown) ids.push_back(idd);
    for (size_t i = 0; i < row.replies.size(); ++i) Answer(local, ids[i], row.replies[i]);
    InstallCause cause = InstallCause::kNone;
    EXPECT_EQ(CheckDrive("D:\\", cause), row.result) << row.type;
    for (const auto& [type, expected] : causes) {
      if (type == row.type) {
        EXPECT_EQ(cause, expected) << row.type;
      }
    }
    // Compares the whole sequence of ids and texts, including the "D:\\" prefix that every message
    // starts with.
    std::vector<std::pair<int, std::string>> shown;
    for (const auto& dialog : local.Shown()) shown.emplace_back(dialog.idd, dialog.text);
    EXPECT_EQ(shown, row.shown) << row.type;
  }
}

TEST_F(ChecksTest, FreeSpace) {
  struct Row {
    int required_kb;
    unsigned long long free_bytes;
    int result;
    std::string notice;  // empty: none
  };
  // required_kb is in KiB of 1024 bytes: 50000 needs 51,200,000 bytes, so 49999 KiB fails, while
  // exactly 50000 KiB, or that plus 1023 bytes, passes.
  const unsigned long long KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
  // The notice gives the need in ＫＢ up to 1000 and, above that, as required_kb divided by 1000 and
  // truncated, in ＭＢ: 50000 gives 50, 1001 and 1999 both give 1. Free space beyond 4 GiB, and
  // beyond 2 TiB, must not wrap into a shortage.
  const Row rows[] = {
      {50000, 49999 * KiB, 0, "C:\\ドライブの空きスペースが不足しています。50 ＭＢ必要です"},
      {50000, 50000 * KiB, 1, ""},
      {50000, 50000 * KiB + 1023, 1, ""},
      {1000, 999 * KiB, 0, "C:\\ドライブの空きスペースが不足しています。1000 ＫＢ必要です"},
      {1001, 1000 * KiB, 0, "C:\\ドライブの空きスペースが不足しています。1 ＭＢ必要です"},
      {1999, 1998 * KiB, 0, "C:\\ドライブの空きスペースが不足しています。1 ＭＢ必要です"},
      {50000, 4 * GiB + 10 * MiB, 1, ""},
      {50000, 3 * 1024 * GiB, 1, ""},  // more than 2 TiB: no 32-bit wrap
      {50000, 0, 0, "C:\\ドライブの空きスペースが不足しています。50 ＭＢ必要です"},
  };
  for (const Row& row : rows) {
    ScriptedHost local;
    ScopedHost local_scope(local, res::InstallerResources());
    drives.SetDrive('C', DRIVE_FIXED, lvrd::FakeDriveService::FiguresForFreeBytes(row.free_bytes));
    // Ok for the 130 shortage notice is queued only when the row expects one.
    if (!row.notice.empty()) local.ThenOk(130);
    InstallCause cause = InstallCause::kNone;
    EXPECT_EQ(CheckDiskSpace("C:\\", row.required_kb, cause), row.result) << row.free_bytes;
    // The cause is kDiskSpace exactly when the check refuses.
    EXPECT_EQ(cause, row.result ? InstallCause::kNone : InstallCause::kDiskSpace) << row.free_bytes;
    if (row.notice.empty()) {
      EXPECT_TRUE(local.Shown().empty());
    } else {
      // ASSERT ends the row before [0] could index an empty list.
      ASSERT_EQ(local.Shown().size(), 1u);
      EXPECT_EQ(local.Shown()[0].text, row.notice);
    }
  }
}

// When the free-space figures can't be read, the check refuses with the 132 "check the drive"
// notice instead of the shortage notice, yet still sets kDiskSpace.
TEST_F(ChecksTest, FreeSpaceQueryFailureRefusesWithAnAdvice) {
  drives.SetDrive('C', DRIVE_FIXED);  // no figures: the query fails
  host.ThenOk(132);
  InstallCause cause = InstallCause::kNone;
  EXPECT_EQ(CheckDiskSpace("C:\\", 50000, cause), 0);
  EXPECT_EQ(cause, InstallCause::kDiskSpace);
  EXPECT_EQ(Shown(), (std::vector<std::pair<int, std::string>>{{132, "C:\\ドライブを確認してください"}}));
}

// CheckDrive takes the first three bytes as the root even when they cut a CP932 double-byte
// character in half, and the message starts with exactly those bytes.
TEST_F(ChecksTest, RootComesFirstEvenWhenItIsNoDriveLetter) {
  // The first three bytes of a path that starts with a double-byte character.
  std::string root = lvrd::text::Utf8ToCp932("表示").substr(0, 3);
  std::string shown;
  // Captures the text of control 1000 as the dialog shows it, then presses Enter to close it.
  host.Then(132, [&](DialogWindow& w) {
    shown = w.ControlText(1000);
    w.PressEnter();
  });
  InstallCause cause = InstallCause::kNone;
  EXPECT_EQ(CheckDrive(root.c_str(), cause), 0);
  EXPECT_EQ(cause, InstallCause::kDriveNotFound);
  EXPECT_EQ(shown, root + lvrd::text::Utf8ToCp932(
                              "ドライブは認識できません。ドライブを含む絶対パスで指定していますか？"));
}

}  // namespace
