/*
 * Defines the installer's resources as constant tables and serves them through a ResourceModule
 * subclass: seven dialog templates, one icon with a 32- and a 16-pixel image, one string and a
 * version block. InstallerResources returns a single function-local instance whose lookups scan
 * those tables linearly. The tables last for the whole program, so the pointers and string views
 * handed out stay valid after the call. InstallerVersion returns a separate static VersionBlock in
 * the same way.
 */
#include "res/installer_resources.h"

#include <algorithm>

#include "res/resource.h"
#include "res/texts.h"

namespace res {
namespace {

using lvrd::ControlClass;
using lvrd::ControlTemplate;
using lvrd::DialogTemplate;

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Differs from kDialogStyle only in lacking WS_VISIBLE.
constexpr DWORD kAboutStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The low style nibble equals BS_DEFPUSHBUTTON, so IsDefaultButton is true for buttons using this
// style; WS_TABSTOP puts them in the tab order.
constexpr DWORD kDefaultButton = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kText = SS_LEFT | WS_GROUP;
// Multiline and read-only, so IsLineEdit is false: this box shows text and is not one an answer
// can type into.
constexpr DWORD kMessageBox = ES_MULTILINE | ES_READONLY | WS_BORDER | WS_TABSTOP;
// Neither multiline nor read-only, so IsLineEdit is true; only IDD_DIRECTORY uses it, which makes
// that the one dialog whose answers may carry =text.
constexpr DWORD kLineEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

constexpr std::u16string_view kMincho = u"ＭＳ 明朝";
constexpr std::u16string_view kSystem = u"System";

// Each controls list is in tab order. The about box's icon static carries IDR_MAINFRAME as
// icon_id, which FindIcon resolves to kMainIcon. Its OK button spells out its style in full so it
// can add WS_GROUP.
const std::vector<DialogTemplate> kDialogs = {
    {IDD_ABOUTBOX, u"バージョン情報(installer)", 34, 22, 217, 55, kAboutStyle, kSystem, 12,
     {
         {ControlClass::Static, IDC_STATIC, 11, 17, 18, 20, u"", SS_ICON, IDR_MAINFRAME},
         {ControlClass::Static, IDC_STATIC, 40, 10, 119, 8, u"Lumivard installer Ver1.0", kText},
         {ControlClass::Static, IDC_STATIC, 40, 25, 119, 8,
          u"(C) 2026 Lumivard project", kText},
         {ControlClass::Button, IDOK, 176, 6, 32, 14, u"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
     }},
    {IDD_INSTALL_DIALOG, u"インストール", 0, 0, 186, 95, kDialogStyle, kSystem, 12,
     {
         {ControlClass::Button, IDOK, 31, 70, 50, 14, u"了解", kDefaultButton},
         {ControlClass::Button, IDCANCEL, 98, 70, 50, 14, u"ｷｬﾝｾﾙ", kButton},
         {ControlClass::Static, IDC_STATIC, 20, 24, 151, 26,
          u"Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。", kText},
     }},
    {IDD_DIRECTORY, u"インストール", 0, 0, 186, 95, kDialogStyle, kSystem, 12,
     {
         {ControlClass::Button, IDOK, 31, 70, 50, 14, u"了解", kDefaultButton},
         {ControlClass::Button, IDCANCEL, 98, 70, 50, 14, u"ｷｬﾝｾﾙ", kButton},
         {ControlClass::Static, IDC_STATIC, 10, 11, 168, 25,
          u"     Ｌｕｍｉｖａｒｄをインストールする\n      ディレクトリを指定してください。\n"
          u"（新しいディレクトリ名を指定して下さい。）",
          kText},
         {ControlClass::Edit, IDC_TEXT, 16, 40, 154, 13, u"", kLineEdit},
     }},
    {IDD_FINISHED, u"インストール", 0, 0, 186, 95, kDialogStyle, kSystem, 12,
     {
         {ControlClass::Button, IDOK, 76, 67, 50, 14, u"了解", kDefaultButton},
         {ControlClass::Static, IDC_STATIC, 20, 24, 151, 26,
          u"Ｌｕｍｉｖａｒｄバージョン１.０のインストールが終了しました。", kText},
     }},
    {IDD_ABORT_NOTICE, u"インストール中止", 0, 0, 185, 97, kDialogStyle, kMincho, 12,
     {
         {ControlClass::Button, IDOK, 65, 72, 50, 14, u"了解", kDefaultButton},
         {ControlClass::Static, IDC_STATIC, 18, 20, 145, 11, u"インストールを中止します。", kText},
         {ControlClass::Edit, IDC_TEXT, 23, 35, 140, 27, u"", kMessageBox},
     }},
    {IDD_CAUTION, u"注意！", 0, 0, 185, 97, kDialogStyle, kMincho, 12,
     {
         {ControlClass::Button, IDOK, 36, 67, 50, 14, u"続行", kDefaultButton},
         {ControlClass::Button, IDCANCEL, 102, 66, 50, 14, u"中止", kButton},
         {ControlClass::Edit, IDC_TEXT, 22, 18, 145, 32, u"", kMessageBox},
     }},
    {IDD_INFORMATION, u"インフォメーション", 0, 0, 185, 97, kDialogStyle, kMincho, 12,
     {
         {ControlClass::Button, IDOK, 71, 64, 50, 14, u"OK", kDefaultButton},
         {ControlClass::Edit, IDC_TEXT, 21, 12, 141, 43, u"", kMessageBox},
     }},
};

// A box with an arrow going into it; 16 colours, '.' transparent.
const lvrd::IconResource kMainIcon = {
    IDR_MAINFRAME,
    {
        {32, 32,
         {
             "................................",
             "................................",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "..............0CC0..............",
             "...000000000000CC000000000000...",
             "...033333333330CC033333333330...",
             "...033333333330CC033333333330...",
             "...0BBBBBBBBBB0CC0BBBBBBBBBB0...",
             "...0BBBBBBBBBB0CC0BBBBBBBBBB0...",
             "...0BBBBBBCCCCCCCCCCCCBBBBBB0...",
             "...0BBBBBBBCCCCCCCCCCBBBBBBB0...",
             "...0BBBBBBBBCCCCCCCCBBBBBBBB0...",
             "...0BBBBBBBBBCCCCCCBBBBBBBBB0...",
             "...0BBBBBBBBBBCCCCBBBBBBBBBB0...",
             "...0BBBBBBBBBBBCCBBBBBBBBBBB0...",
             "...0BBBBBBBBBBBBBBBBBBBBBBBB0...",
             "...0BBBBBBBBBBBBBBBBBBBBBBBB0...",
             "...0BBBBBBBBBBBBBBBBBBBBBBBB0...",
             "...0BBBBBBBBBBBBBBBBBBBBBBBB0...",
             "...0BBBBBBBBBBBBBBBBBBBBBBBB0...",
             "...0BBBBBBBBBBBBBBBBBBBBBBBB0...",
             "...00000000000000000000000000...",
             "................................",
             "................................",
         }},
        {16, 16,
         {
             "................",
             ".......CC.......",
             ".......CC.......",
             ".......CC.......",
             ".......CC.......",
             ".00000.CC.00000.",
             ".03333.CC.33330.",
             ".0BBBCCCCCCBBB0.",
             ".0BBBBCCCCBBBB0.",
             ".0BBBBBCCBBBBB0.",
             ".0BBBBBBBBBBBB0.",
             ".0BBBBBBBBBBBB0.",
             ".0BBBBBBBBBBBB0.",
             ".0BBBBBBBBBBBB0.",
             ".00000000000000.",
             "................",
         }},
    },
    // The product's initials, where a terminal has a few cells for the icon.
    "LV",
};

// The module's only string; LoadString finds it by id and returns an empty string for any other
// id.
const lvrd::StringResource kStrings[] = {
    {IDS_ABOUTBOX, texts::kAboutMenuItem},
};

class InstallerModule : public lvrd::ResourceModule {
 public:
  // Returns the first template whose id matches, else null; 101 is a string id, so FindDialog(101)
  // is null.
  const DialogTemplate* FindDialog(int id) const override {
    for (const DialogTemplate& dialog : kDialogs)
      if (dialog.id == id) return &dialog;
    return nullptr;
  }
  // Collects ids in table order and then sorts them, so the table need not stay in ascending
  // order; here the result is 100, 102, 105, 106, 130, 131, 132.
  std::vector<int> DialogIds() const override {
    std::vector<int> ids;
    for (const DialogTemplate& dialog : kDialogs) ids.push_back(dialog.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Only 128 is known; any other id, including the default icon_id of 0, gives null.
  const lvrd::IconResource* FindIcon(int id) const override {
    return id == kMainIcon.id ? &kMainIcon : nullptr;
  }
  // Never null here, unlike the base class default.
  const lvrd::IconResource* ProgramIcon() const override { return &kMainIcon; }
  // Copies the CP932 bytes out of the view into a new string.
  std::string LoadString(UINT id) const override {
    for (const lvrd::StringResource& entry : kStrings)
      if (entry.id == id) return std::string(entry.cp932);
    return {};
  }
};

}  // namespace

const lvrd::ResourceModule& InstallerResources() {
  // Built on the first call and shared by every later one; a function-local static is initialised
  // only once, even with concurrent callers.
  static const InstallerModule module;
  return module;
}

// Linear scan where the first match wins. It returns an empty view when no entry has the name,
// which looks the same as an entry whose value is empty, such as CompanyName.
std::string_view VersionBlock::Find(std::string_view name) const {
  for (const Entry& entry : strings)
    if (entry.name == name) return entry.value;
  return {};
}

const VersionBlock& InstallerVersion() {
  // string_table is the translation pair written as eight hex digits, 0411 then 04E4, matching
  // translation_language and translation_code_page. The version quads match the FileVersion and
  // ProductVersion text.
  static const VersionBlock version = {
      {1, 0, 0, 1},
      {1, 0, 0, 1},
      0x3F,
      0,
      0x00000004,  // VOS__WINDOWS32
      0x00000001,  // VFT_APP
      0,
      0,
      "041104E4",
      0x0411,
      0x04E4,
      {
          {"CompanyName", ""},
          {"FileDescription", "LVRD_INSTALL MFC ｱﾌﾟﾘｹｰｼｮﾝ"},
          {"FileVersion", "1, 0, 0, 1"},
          {"InternalName", "LVRD_INSTALL"},
          {"LegalCopyright", "(C) 2026 Lumivard project"},
          {"LegalTrademarks", ""},
          {"OriginalFilename", "LVRD_INSTALL.EXE"},
          {"ProductName", "LVRD_INSTALL ｱﾌﾟﾘｹｰｼｮﾝ"},
          {"ProductVersion", "1, 0, 0, 1"},
      },
  };
  return version;
}

}  // namespace res
