// The resources against the table the dialogs were designed from: every id,
// rectangle, style, font, caption and text.
#include <gtest/gtest.h>

#include "platform/text/cp932.h"
#include "res/installer_resources.h"
#include "res/resource.h"
#include "res/texts.h"

namespace {

using lvrd::ControlClass;
using lvrd::text::Utf16ToUtf8;

// One control as the template must hold it, in template order; style is compared as a whole value.
struct ExpectedControl {
  ControlClass control_class;
  int id;
  int x, y, cx, cy;
  const char* text;
  DWORD style;
};

// A dialog looked up by id; its controls are compared index by index, so reordering them fails.
struct ExpectedDialog {
  int id;
  const char* caption;
  int x, y, cx, cy;
  DWORD style;
  const char* font;
  std::vector<ExpectedControl> controls;
};

// Bits combined into the control styles below; since styles compare exactly, a template with any
// extra bit fails.
constexpr DWORD kTab = 0x00010000, kGroup = 0x00020000;
constexpr DWORD kMessageEdit = 0x4 | 0x800 | 0x00800000 | kTab;  // multi-line, read-only, border

// Texts here are UTF-8 while the templates hold UTF-16, converted before comparing; the order of
// dialogs in this table does not matter, but the order of each one's controls does.
const ExpectedDialog kExpected[] = {
    {130, "インストール中止", 0, 0, 185, 97, 0x90C800C0, "ＭＳ 明朝",
     {{ControlClass::Button, 1, 65, 72, 50, 14, "了解", 0x1 | kTab},
      {ControlClass::Static, -1, 18, 20, 145, 11, "インストールを中止します。", kGroup},
      {ControlClass::Edit, 1000, 23, 35, 140, 27, "", kMessageEdit}}},
    {131, "注意！", 0, 0, 185, 97, 0x90C800C0, "ＭＳ 明朝",
     {{ControlClass::Button, 1, 36, 67, 50, 14, "続行", 0x1 | kTab},
      {ControlClass::Button, 2, 102, 66, 50, 14, "中止", kTab},
      {ControlClass::Edit, 1000, 22, 18, 145, 32, "", kMessageEdit}}},
    {132, "インフォメーション", 0, 0, 185, 97, 0x90C800C0, "ＭＳ 明朝",
     {{ControlClass::Button, 1, 71, 64, 50, 14, "OK", 0x1 | kTab},
      {ControlClass::Edit, 1000, 21, 12, 141, 43, "", kMessageEdit}}},
    {105, "インストール", 0, 0, 186, 95, 0x90C800C0, "System",
     {{ControlClass::Button, 1, 31, 70, 50, 14, "了解", 0x1 | kTab},
      {ControlClass::Button, 2, 98, 70, 50, 14, "ｷｬﾝｾﾙ", kTab},
      {ControlClass::Static, -1, 10, 11, 168, 25,
       "     Ｌｕｍｉｖａｒｄをインストールする\n      ディレクトリを指定してください。\n"
       "（新しいディレクトリ名を指定して下さい。）",
       kGroup},
      {ControlClass::Edit, 1000, 16, 40, 154, 13, "", 0x80 | 0x00800000 | kTab}}},
    {106, "インストール", 0, 0, 186, 95, 0x90C800C0, "System",
     {{ControlClass::Button, 1, 76, 67, 50, 14, "了解", 0x1 | kTab},
      {ControlClass::Static, -1, 20, 24, 151, 26,
       "Ｌｕｍｉｖａｒｄバージョン１.０のインストールが終了しました。", kGroup}}},
    {102, "インストール", 0, 0, 186, 95, 0x90C800C0, "System",
     {{ControlClass::Button, 1, 31, 70, 50, 14, "了解", 0x1 | kTab},
      {ControlClass::Button, 2, 98, 70, 50, 14, "ｷｬﾝｾﾙ", kTab},
      {ControlClass::Static, -1, 20, 24, 151, 26,
       "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。", kGroup}}},
    {100, "バージョン情報(installer)", 34, 22, 217, 55, 0x80C800C0, "System",
     {{ControlClass::Static, -1, 11, 17, 18, 20, "", 0x3},
      {ControlClass::Static, -1, 40, 10, 119, 8, "Lumivard installer Ver1.0", kGroup},
      {ControlClass::Static, -1, 40, 25, 119, 8, nullptr, kGroup},  // our notice
      {ControlClass::Button, 1, 176, 6, 32, 14, "OK", 0x1 | kGroup | kTab}}},
};

// SCOPED_TRACE puts the dialog id and control index into any failure message. Every dialog must
// use point size 12.
TEST(Resources, DialogTemplatesMatchTheDesign) {
  const lvrd::ResourceModule& module = res::InstallerResources();
  for (const ExpectedDialog& expected : kExpected) {
    SCOPED_TRACE(expected.id);
    const lvrd::DialogTemplate* dialog = module.FindDialog(expected.id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Utf16ToUtf8(dialog->caption), expected.caption);
    EXPECT_EQ(dialog->x, expected.x);
    EXPECT_EQ(dialog->y, expected.y);
    EXPECT_EQ(dialog->cx, expected.cx);
    EXPECT_EQ(dialog->cy, expected.cy);
    EXPECT_EQ(dialog->style, expected.style);
    EXPECT_EQ(Utf16ToUtf8(dialog->font), expected.font);
    EXPECT_EQ(dialog->point_size, 12);
    // Asserted, not expected, so the index loop below never reads past either vector.
    ASSERT_EQ(dialog->controls.size(), expected.controls.size());
    for (size_t i = 0; i < expected.controls.size(); ++i) {
      const lvrd::ControlTemplate& control = dialog->controls[i];
      const ExpectedControl& want = expected.controls[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(control.control_class, want.control_class);
      EXPECT_EQ(control.id, want.id);
      EXPECT_EQ(control.x, want.x);
      EXPECT_EQ(control.y, want.y);
      EXPECT_EQ(control.cx, want.cx);
      EXPECT_EQ(control.cy, want.cy);
      EXPECT_EQ(control.style, want.style);
      // A row with a null text only requires the control to have some text, leaving its wording
      // free.
      if (want.text)
        EXPECT_EQ(Utf16ToUtf8(control.text), want.text);
      else
        EXPECT_FALSE(control.text.empty());
    }
  }
  // 101 is a string id, loaded in the next test, and must not be found as a dialog.
  EXPECT_EQ(module.FindDialog(101), nullptr);
}

// Icon 128 must carry two images, 32 pixels wide then 16, each stored as height rows of width
// characters drawn only from '.' and hex digits.
TEST(Resources, IconStringAndMenuId) {
  const lvrd::ResourceModule& module = res::InstallerResources();
  // The about dialog's first control names the icon by id rather than carrying text.
  EXPECT_EQ(module.FindDialog(100)->controls[0].icon_id, IDR_MAINFRAME);
  const lvrd::IconResource* icon = module.FindIcon(128);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->images.size(), 2u);
  for (const lvrd::IconImage& image : icon->images) {
    EXPECT_EQ(static_cast<int>(image.rows.size()), image.height);
    for (std::string_view row : image.rows) {
      ASSERT_EQ(static_cast<int>(row.size()), image.width);
      // isxdigit takes an unsigned char value, hence the cast; a plain char above 0x7F would be
      // negative.
      for (char pixel : row) EXPECT_TRUE(pixel == '.' || std::isxdigit(static_cast<unsigned char>(pixel)));
    }
  }
  EXPECT_EQ(icon->images[0].width, 32);
  EXPECT_EQ(icon->images[1].width, 16);
  // String 101 is stored as CP932 and converted for comparison; id 102 must come back empty.
  EXPECT_EQ(lvrd::text::Cp932ToUtf8(module.LoadString(101)), "バージョン情報(lvrd_install) (&A)...");
  EXPECT_EQ(module.LoadString(102), "");
  // The menu id is pinned to its exact value, not only to its name.
  EXPECT_EQ(IDM_ABOUTBOX, 0x0010);
}

TEST(Resources, VersionBlock) {
  const res::VersionBlock& version = res::InstallerVersion();
  const std::uint16_t expected_version[4] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(version.file_version[i], expected_version[i]);
    EXPECT_EQ(version.product_version[i], version.file_version[i]);
  }
  EXPECT_EQ(version.flags_mask, 0x3Fu);
  EXPECT_EQ(version.flags, 0u);
  EXPECT_EQ(version.file_os, 0x4u);
  EXPECT_EQ(version.file_type, 0x1u);
  EXPECT_EQ(version.file_subtype, 0u);
  EXPECT_EQ(version.file_date, 0u);
  // The table name's first four hex digits equal the translation language below and its last four
  // the code page.
  EXPECT_EQ(version.string_table, "041104E4");
  EXPECT_EQ(version.translation_language, 0x0411);
  EXPECT_EQ(version.translation_code_page, 0x04E4);
  EXPECT_EQ(version.Find("FileVersion"), "1, 0, 0, 1");
  EXPECT_EQ(version.Find("ProductVersion"), "1, 0, 0, 1");
  EXPECT_EQ(version.Find("FileDescription"), "LVRD_INSTALL MFC ｱﾌﾟﾘｹｰｼｮﾝ");
  EXPECT_EQ(version.Find("InternalName"), "LVRD_INSTALL");
  EXPECT_EQ(version.Find("OriginalFilename"), "LVRD_INSTALL.EXE");
  EXPECT_EQ(version.Find("ProductName"), "LVRD_INSTALL ｱﾌﾟﾘｹｰｼｮﾝ");
  EXPECT_EQ(version.Find("CompanyName"), "");
  EXPECT_EQ(version.Find("LegalTrademarks"), "");
  EXPECT_FALSE(version.Find("LegalCopyright").empty());
}

// Each texts:: constant holds CP932 bytes; checking both directions means a constant typed in
// another encoding, or one that converts lossily, fails.
TEST(Resources, FixedTextsAreStoredAsCp932) {
  // cp932 is the stored constant, utf8 the text it must mean.
  struct Row {
    const char* cp932;
    const char* utf8;
  };
  const Row rows[] = {
      {texts::kDefaultInstallPath, "C:\\Lumivard"},
      {texts::kReasonReleaseNotes, "リリースノートを参照してインストールディレクトリを決めて下さい。"},
      {texts::kPathTooLong, "このインストールディレクトリは、絶対パスで750文字以下でお願いします。"},
      {texts::kReasonCheckDirectory, "インストールディレクトリを確認してください。"},
      {texts::kReasonEnvFile, "zelenv が作成できませんでした。"},
      {texts::kStartingBatch, "バッチファイル copy_lvrd を起動します。"},
      {texts::kReasonBatchError, "インストールバッチコマンドでエラーが発生しました。"},
      {texts::kNeedJapanese, "Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？"},
      {texts::kCheckJapanese, "日本語環境を確認してください。"},
      {texts::kDriveTypeUnknown, "ドライブのタイプがわかりません"},
      {texts::kCheckDrive, "ドライブを確認してください"},
      {texts::kDriveNotRecognised, "ドライブは認識できません。ドライブを含む絶対パスで指定していますか？"},
      {texts::kDriveRemovable, "ドライブは取り外し可能なデバイスです"},
      {texts::kDriveRemote, "ドライブはリモートディスクです。"},
      {texts::kDriveCdrom, "ドライブはＣＤＲＯＭです。"},
      {texts::kDriveRamDisk, "ドライブはラムディスクです。"},
      {texts::kSpaceShort, "ドライブの空きスペースが不足しています。"},
      {texts::kUnitMegabytes, " ＭＢ必要です"},
      {texts::kUnitKilobytes, " ＫＢ必要です"},
      {texts::kDirectoryExists, "指定したディレクトリは存在します。新しいディレクトリ名を指定して下さい。"},
      {texts::kDirectoryCannotBeMade, "指定したディレクトリを作成することができません。"},
  };
  for (const Row& row : rows) {
    // The UTF-8 form is printed so a failure names its row.
    EXPECT_EQ(std::string(row.cp932), lvrd::text::Utf8ToCp932(row.utf8)) << row.utf8;
    EXPECT_EQ(lvrd::text::Cp932ToUtf8(row.cp932), row.utf8);
  }
}

}  // namespace
