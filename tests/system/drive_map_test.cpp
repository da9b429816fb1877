/*
 * Checks how CP932-encoded Windows path texts become Linux paths through a DriveMap that ties
 * drive letters to directories, and checks the helpers behind that mapping. A parameterized suite
 * runs each MappingRow through MapWindowsPath against a fixed two-drive map, where std::nullopt
 * marks a text that must name nothing. Further tests cover parsing into UTF-8 components, the
 * canonical spelling, and the trimming of trailing blanks and dots. They also cover drive-root and
 * LVRD_DRIVE_* value parsing, how FromEnvironment builds the map, and an exhaustive search for any
 * spelling that escapes the drive's directory.
 */
#include "platform/system/drive_map.h"

#include <cctype>

#include <gtest/gtest.h>

#include "platform/text/cp932.h"

namespace lvrd {
namespace {

using text::Utf8ToCp932;

// One mapping case. Its what field is both the printed description and the generated test name, so
// it must stay unique after RowName rewrites it. An empty linux_path means the text must be
// rejected.
struct MappingRow {
  const char* what;
  std::string windows_path;  // CP932
  std::optional<std::string> linux_path;
};

// Rows print as their description, not as raw bytes.
void PrintTo(const MappingRow& row, std::ostream* out) { *out << row.what; }

class PathMappingTest : public ::testing::TestWithParam<MappingRow> {};

DriveMap TestDrives() {
  DriveMap drives;
  drives.Map('C', "/srv/c");
  drives.Map('Z', "/");
  return drives;
}

TEST_P(PathMappingTest, MapsOrNamesNothing) {
  const MappingRow& row = GetParam();
  // Compares whole optionals, so a row that expects std::nullopt fails if any path comes back, and
  // a mapped row fails on rejection.
  EXPECT_EQ(MapWindowsPath(TestDrives(), row.windows_path), row.linux_path) << row.what;
}

// Worked cases: C:\..\..\etc gives /srv/c/etc because .. stops at the drive root. C:\a*\..\b is
// still rejected, so forbidden characters are checked before .. removes a component. C:foo has no
// separator after the letter and is refused as drive-relative rather than read as C:\foo.
const MappingRow kMappingRows[] = {
    {"plain", "C:\\Lumivard", "/srv/c/Lumivard"},
    {"root with backslash", "C:\\", "/srv/c"},
    {"letter alone", "C:", "/srv/c"},
    {"lowercase letter", "c:\\Lumivard", "/srv/c/Lumivard"},
    {"slash separators", "C:/a/b", "/srv/c/a/b"},
    {"mixed separators", "C:\\a/b\\c", "/srv/c/a/b/c"},
    {"trailing backslash", "C:\\Lumivard\\", "/srv/c/Lumivard"},
    {"doubled backslash", "C:\\Lumivard\\\\zelenv", "/srv/c/Lumivard/zelenv"},
    {"dot", "C:\\a\\.\\b", "/srv/c/a/b"},
    {"dot dot", "C:\\a\\..\\b", "/srv/c/b"},
    {"dot dot never above the root", "C:\\..\\..\\etc", "/srv/c/etc"},
    {"dot dot at the end", "C:\\a\\b\\..", "/srv/c/a"},
    {"drive mapped to /", "Z:\\usr\\lib", "/usr/lib"},
    {"drive mapped to /, root", "Z:\\", "/"},
    {"dot dot on /", "Z:\\..\\etc", "/etc"},
    {"space in a name", "C:\\My Apps\\x", "/srv/c/My Apps/x"},
    {"0x5C trail byte stays inside", Utf8ToCp932("C:\\表示"), "/srv/c/表示"},
    {"several 0x5C trail bytes", Utf8ToCp932("C:\\ソフト\\予定表"), "/srv/c/ソフト/予定表"},
    {"yen sign separates", Utf8ToCp932("C:¥a¥b"), "/srv/c/a/b"},
    {"drive relative", "C:foo", std::nullopt},
    {"UNC", "\\\\server\\share\\x", std::nullopt},
    {"no letter", "\\Lumivard", std::nullopt},
    {"relative", "Lumivard", std::nullopt},
    {"empty", "", std::nullopt},
    {"digit for a letter", "1:\\x", std::nullopt},
    {"unmapped letter", "D:\\x", std::nullopt},
    {"less than", "C:\\a<b", std::nullopt},
    {"greater than", "C:\\a>b", std::nullopt},
    {"colon in a component", "C:\\a:b", std::nullopt},
    {"double quote", "C:\\\"a\"", std::nullopt},
    {"bar", "C:\\a|b", std::nullopt},
    {"question mark", "C:\\a?", std::nullopt},
    {"star", "C:\\*", std::nullopt},
    {"tab", "C:\\a\tb", std::nullopt},
    {"newline", "C:\\a\nb", std::nullopt},
    {"forbidden in a component later dropped", "C:\\a*\\..\\b", std::nullopt},
    {"lead byte with no trail byte", "C:\\\x95", std::nullopt},
};

std::string RowName(const ::testing::TestParamInfo<MappingRow>& info) {
  std::string name;
  // gtest accepts only letters, digits and underscores in parameter names, so every other byte
  // becomes an underscore ("dot dot" becomes dot_dot). gtest also refuses two equal names, so the
  // descriptions must stay distinct after this rewrite.
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, PathMappingTest, ::testing::ValuesIn(kMappingRows), RowName);

TEST(PathMappingTest, NameGoesToDiskAsUtf8) {
  // 表 is 0x95 0x5C: the second byte must not split the name.
  std::string cp932 = Utf8ToCp932("C:\\表示");
  // Pins the encoder's bytes first, so the test really carries a 0x5C trail byte; if Utf8ToCp932
  // changed, the test would fail here rather than check nothing below.
  ASSERT_EQ(cp932, std::string("C:\\\x95\x5C\x8E\xA6"));
  auto parsed = ParseWindowsPath(cp932);
  ASSERT_TRUE(parsed);
  // A single component shows that the 0x5C inside 表 was not taken as a separator. The next line
  // shows that components come back converted from CP932 to UTF-8.
  ASSERT_EQ(parsed->components.size(), 1u);
  EXPECT_EQ(parsed->components[0], "表示");
}

TEST(PathMappingTest, CanonicalPathIsTheSameForEverySpelling) {
  // The spellings differ in letter case, separators, doubled separators, . and .. steps, a
  // trailing separator, or blanks and dots ending a component. All of them reduce to one text with
  // an uppercase letter, backslashes and no trailing separator.
  for (const char* spelling : {"C:\\Lumivard\\zelenv", "c:/Lumivard//zelenv", "C:\\x\\..\\Lumivard\\.\\zelenv\\",
                               "C:\\Lumivard \\zelenv.", "C:\\Lumivard. .\\zelenv  "}) {
    auto parsed = ParseWindowsPath(spelling);
    ASSERT_TRUE(parsed) << spelling;
    EXPECT_EQ(CanonicalWindowsPath(*parsed), "C:\\Lumivard\\zelenv") << spelling;
  }
  // A bare drive gains a root backslash, unlike other paths, which lose their trailing one.
  EXPECT_EQ(CanonicalWindowsPath(*ParseWindowsPath("c:")), "C:\\");
}

// Blanks and dots that end a component are dropped, as Windows drops them
// when it creates the file; nothing else changes.
TEST(PathMappingTest, TrailingBlanksAndDotsAreDropped) {
  const std::pair<std::string, std::string> rows[] = {
      {"C:\\Lumivard ", "C:\\Lumivard"},
      {"C:\\Lumivard. . ", "C:\\Lumivard"},
      {"C:\\a \\b.\\c", "C:\\a\\b\\c"},
      {"C:\\a  /b", "C:\\a/b"},
      {"C:\\ lead  in", "C:\\ lead  in"},  // only the end of a component
      {"C:\\.\\..\\x", "C:\\.\\..\\x"},
      {"C:\\a\\", "C:\\a\\"},
      {"C:", "C:"},
      {"C:\\", "C:\\"},
      {"", ""},
      // 表 ends in 0x5C: a separator byte inside a character closes nothing.
      {Utf8ToCp932("C:\\表 \\表."), Utf8ToCp932("C:\\表\\表")},
      {Utf8ToCp932("C:\\表"), Utf8ToCp932("C:\\表")},
  };
  // Works on raw text. Separators keep their typed form (C:\a  /b keeps its slash), and blanks
  // inside or leading a component stay. . and .. components are left whole, so only blanks and
  // dots just before a separator or the end are removed.
  for (const auto& [typed, created] : rows) EXPECT_EQ(DropTrailingBlanksAndDots(typed), created) << typed;

  DriveMap drives;
  drives.Map('C', "/home/u");
  // MapWindowsPath applies the same trimming, so a directory typed as "Lumivard " resolves to the
  // name Windows would have created.
  EXPECT_EQ(MapWindowsPath(drives, "C:\\Lumivard \\zelenv"), std::optional<std::string>("/home/u/Lumivard/zelenv"));
  // ... is not a parent step. Once its dots are dropped nothing is left of it, and the mapped path
  // has no component for it.
  EXPECT_EQ(MapWindowsPath(drives, "C:\\...\\x"), std::optional<std::string>("/home/u/x"));
}

struct RootRow {
  const char* root;
  // The uppercased letter for a root text, or nullopt for anything else.
  std::optional<char> letter;
};

TEST(DriveRootTest, AcceptsOnlyRootTexts) {
  const RootRow rows[] = {
      {"C:\\", 'C'}, {"C:", 'C'}, {"c:/", 'C'}, {"z:", 'Z'},   {"C:\\x", std::nullopt},
      {"C", std::nullopt}, {"", std::nullopt}, {"\\\\", std::nullopt}, {"C:x", std::nullopt},
      {"CC:", std::nullopt}, {"\x95\x5C\x8E", std::nullopt},
  };
  // Only a letter, a colon and at most one separator pass. A path below the root, a second letter,
  // a missing colon or a bare CP932 byte run are all refused.
  for (const RootRow& row : rows) EXPECT_EQ(ParseDriveRoot(row.root), row.letter) << row.root;
}

struct VariableRow {
  const char* value;
  std::optional<std::string> directory;
  // Set only when the value ends in a known lowercase type name after a colon.
  std::optional<UINT> type;
};

TEST(DriveVariableTest, ReadsDirectoryAndType) {
  // The value splits at its last colon only when the suffix is an exact lowercase type name, so
  // /a:b:fixed gives /a:b and /x:CDROM stays whole as a directory. A trailing slash is dropped
  // except for / itself, and an empty directory rejects the value.
  const VariableRow rows[] = {
      {"/x", "/x", std::nullopt},
      {"/x:cdrom", "/x", DRIVE_CDROM},
      {"/x:unknown", "/x", DRIVE_UNKNOWN},
      {"/x:removable", "/x", DRIVE_REMOVABLE},
      {"/x:fixed", "/x", DRIVE_FIXED},
      {"/x:remote", "/x", DRIVE_REMOTE},
      {"/x:ramdisk", "/x", DRIVE_RAMDISK},
      {"/x:notatype", "/x:notatype", std::nullopt},
      {"/x:CDROM", "/x:CDROM", std::nullopt},
      {"/a:b:fixed", "/a:b", DRIVE_FIXED},
      {"/x/", "/x", std::nullopt},
      {"/", "/", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {":cdrom", std::nullopt, std::nullopt},
  };
  for (const VariableRow& row : rows) {
    auto drive = ParseDriveVariable(row.value);
    // ASSERT rather than EXPECT, because the lines below dereference row.directory only when a
    // drive was parsed.
    ASSERT_EQ(drive.has_value(), row.directory.has_value()) << row.value;
    if (!drive) continue;
    EXPECT_EQ(drive->directory, *row.directory) << row.value;
    EXPECT_EQ(drive->type, row.type) << row.value;
  }
}

TEST(DriveMapTest, DefaultsAndOverridesFromEnvironment) {
  // C defaults to HOME and Z to /. An LVRD_DRIVE_<letter> variable adds or overrides a drive, here
  // D with a type suffix.
  DriveMap drives = DriveMap::FromEnvironment({{"HOME", "/home/u"}, {"LVRD_DRIVE_D", "/x:cdrom"}});
  ASSERT_TRUE(drives.Find('C'));
  EXPECT_EQ(drives.Find('C')->directory, "/home/u");
  ASSERT_TRUE(drives.Find('z'));
  EXPECT_EQ(drives.Find('Z')->directory, "/");
  ASSERT_TRUE(drives.Find('D'));
  EXPECT_EQ(drives.Find('D')->type, DRIVE_CDROM);
  EXPECT_FALSE(drives.Find('E'));

  // Exported variables carry directories only: D's cdrom type is not written back, and default
  // letters are exported like overridden ones.
  std::map<std::string, std::string> exported = {
      {"LVRD_DRIVE_C", "/home/u"}, {"LVRD_DRIVE_D", "/x"}, {"LVRD_DRIVE_Z", "/"}};
  EXPECT_EQ(drives.ExportedVariables(), exported);
}

TEST(DriveMapTest, EmptyValueOrMissingHomeLeavesLetterUnmapped) {
  // An empty value removes a letter that would otherwise get a default.
  DriveMap drives = DriveMap::FromEnvironment({{"HOME", "/home/u"}, {"LVRD_DRIVE_C", ""}, {"LVRD_DRIVE_Z", ""}});
  EXPECT_FALSE(drives.Find('C'));
  EXPECT_FALSE(drives.Find('Z'));
  // Without HOME, C has no default, though an explicit LVRD_DRIVE_C still maps it.
  EXPECT_FALSE(DriveMap::FromEnvironment({}).Find('C'));
  EXPECT_EQ(DriveMap::FromEnvironment({{"LVRD_DRIVE_C", "/c"}}).Find('C')->directory, "/c");
}

// Whatever the text, a mapped path lies in the drive's directory.
TEST(DriveMapTest, MappedPathsStayUnderTheDrive) {
  DriveMap drives = TestDrives();
  // The pieces mix separators, dot steps, an ordinary name, a CP932 character ending in 0x5C and a
  // name ending in dots.
  const char* pieces[] = {"..", ".", "a", "\\", "/", "..\\", "\x95\x5C", "\\\\", "x.."};
  // Every sequence of up to four pieces after the drive.
  std::vector<std::string> paths = {"C:"};
  // Each round appends every current path extended by every piece. The list grows tenfold to 10000
  // strings after four rounds, and every sequence of up to four pieces is among them.
  for (int depth = 0; depth < 4; ++depth) {
    std::vector<std::string> longer;
    for (const std::string& path : paths)
      for (const char* piece : pieces) longer.push_back(path + piece);
    paths.insert(paths.end(), longer.begin(), longer.end());
  }
  for (const std::string& path : paths) {
    auto mapped = MapWindowsPath(drives, path);
    // Rejected texts pass; only mapped results must stay inside the drive.
    if (!mapped) continue;
    // rfind at position 0 is a prefix test. Requiring "/srv/c/" with its slash keeps a sibling
    // such as /srv/cx from passing.
    EXPECT_TRUE(*mapped == "/srv/c" || mapped->rfind("/srv/c/", 0) == 0) << path << " -> " << *mapped;
    EXPECT_EQ(mapped->find("/../"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace lvrd
