// Windows paths on a Linux file system.
//
// Each drive letter maps to a Linux directory (LVRD_DRIVE_<L>=DIR[:TYPE],
// C defaulting to $HOME and Z to /). A Windows path `X:\a\b` names DIR/a/b;
// the functions here are pure, so the mapping can be checked (and fuzzed)
// without touching the disk.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_types.h"
#include "platform/system/environment.h"

namespace lvrd {

struct Drive {
  std::string directory;       // Linux directory, UTF-8, no trailing slash
  std::optional<UINT> type;    // DRIVE_* given by `:TYPE`, overriding detection
};

class DriveMap {
 public:
  // Reads LVRD_DRIVE_A ... LVRD_DRIVE_Z. An unset C falls back to HOME and an
  // unset Z to /; an empty value leaves the letter unmapped.
  static DriveMap FromEnvironment(const Environment& environment);

  // Maps `letter` (either case) to `directory`; an empty directory unmaps it.
  void Map(char letter, std::string directory, std::optional<UINT> type = std::nullopt);

  // The drive of `letter` (either case), or null when it is not mapped.
  const Drive* Find(char letter) const;

  // LVRD_DRIVE_X -> DIR for every mapped letter, without the type, as a
  // child sees them.
  std::map<std::string, std::string> ExportedVariables() const;

 private:
  std::array<std::optional<Drive>, 26> drives_;
};

// Reads `DIR` or `DIR:TYPE`; the suffix is a type only when it is one of
// unknown, removable, fixed, remote, cdrom, ramdisk. Null for an empty DIR.
std::optional<Drive> ParseDriveVariable(std::string_view value);

// A Windows path split into its drive and the components left after `.` and
// `..` were resolved and trailing blanks and dots dropped; components are
// UTF-8.
struct WindowsPath {
  char letter;                          // upper case
  std::vector<std::string> components;  // empty for the root
};

// Splits a CP932 path (`X:` or `X:\...`, `/` also separating). Null when it
// names nothing: no drive letter, UNC, `X:foo`, bytes that do not decode,
// or a component holding one of <>:"|?* or a control character.
std::optional<WindowsPath> ParseWindowsPath(std::string_view cp932);

// `cp932` with the blanks and dots at the end of each component after the
// drive dropped, as Windows drops them when it creates a file or directory
// (`C:\Lumivard. ` is `C:\Lumivard`); `.` and `..` are kept. Nothing else
// changes.
std::string DropTrailingBlanksAndDots(std::string_view cp932);

// The drive letter (upper case) of a root text `X:`, `X:\` or `X:/`; null for
// any other text.
std::optional<char> ParseDriveRoot(std::string_view cp932);

// The Linux path (UTF-8) a CP932 Windows path names, or null when it names
// nothing or its letter is unmapped. The result always lies in the drive's
// directory: `..` never climbs above it.
std::optional<std::string> MapWindowsPath(const DriveMap& drives, std::string_view cp932);

// `C:\a\b` (CP932) for a parsed path; `C:\` for a root. Two texts naming the
// same place give the same canonical path.
std::string CanonicalWindowsPath(const WindowsPath& path);

}  // namespace lvrd
