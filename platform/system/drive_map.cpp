/*
 * Maps Windows drive letters and paths onto Linux directories without touching the disk. A
 * DriveMap holds one optional Drive per letter, filled from LVRD_DRIVE_ variables by
 * FromEnvironment or changed by Map. ParseWindowsPath decodes a CP932 path into UTF-8 components
 * with `.` and `..` resolved; MapWindowsPath joins those onto a drive's directory and
 * CanonicalWindowsPath re-encodes them as `X:\a\b`. DropTrailingBlanksAndDots and ParseDriveRoot
 * work on the raw CP932 text.
 */
#include "platform/system/drive_map.h"

#include "platform/text/cp932.h"

namespace lvrd {
namespace {

// The UTF-8 encoding of U+FFFD, which ParseWindowsPath takes as a sign that some CP932 bytes did
// not decode.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Case-insensitive: 'c' and 'C' both give 2; anything but an ASCII letter gives null.
std::optional<int> LetterIndex(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return std::nullopt;
}

std::optional<UINT> DriveTypeFromName(std::string_view name) {
  static const std::pair<std::string_view, UINT> kNames[] = {
      {"unknown", DRIVE_UNKNOWN}, {"removable", DRIVE_REMOVABLE}, {"fixed", DRIVE_FIXED},
      {"remote", DRIVE_REMOTE},   {"cdrom", DRIVE_CDROM},         {"ramdisk", DRIVE_RAMDISK},
  };
  for (const auto& [text, type] : kNames)
    if (name == text) return type;
  return std::nullopt;
}

std::string WithoutTrailingSlashes(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// Drops the blanks and dots that end `text` after `from`.
void TrimBlanksAndDots(std::string& text, size_t from) {
  size_t end = text.size();
  while (end > from && (text[end - 1] == ' ' || text[end - 1] == '.')) --end;
  text.resize(end);
}

bool IsForbiddenInName(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Drive> ParseDriveVariable(std::string_view value) {
  Drive drive;
  // Only the last colon can start a type, and only a known type name is taken off: `/mnt/a:cdrom`
  // gives /mnt/a with DRIVE_CDROM, while `/mnt/a:b` keeps the whole text as the directory.
  auto colon = value.rfind(':');
  if (colon != std::string_view::npos) {
    if (auto type = DriveTypeFromName(value.substr(colon + 1))) {
      drive.type = type;
      value = value.substr(0, colon);
    }
  }
  if (value.empty()) return std::nullopt;
  drive.directory = WithoutTrailingSlashes(std::string(value));
  return drive;
}

DriveMap DriveMap::FromEnvironment(const Environment& environment) {
  DriveMap map;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("LVRD_DRIVE_") + letter;
    auto found = environment.find(name);
    std::optional<Drive> drive;
    // A set variable wins even when it is empty, which leaves the letter unmapped instead of
    // falling back to HOME or /.
    if (found != environment.end()) {
      drive = ParseDriveVariable(found->second);
    } else if (letter == 'C') {
      std::string home = EnvironmentValue(environment, "HOME");
      if (!home.empty()) drive = Drive{WithoutTrailingSlashes(home), std::nullopt};
    } else if (letter == 'Z') {
      drive = Drive{"/", std::nullopt};
    }
    if (drive) map.drives_[letter - 'A'] = std::move(drive);
  }
  return map;
}

void DriveMap::Map(char letter, std::string directory, std::optional<UINT> type) {
  auto index = LetterIndex(letter);
  if (!index) return;
  if (directory.empty()) {
    drives_[*index].reset();
    return;
  }
  drives_[*index] = Drive{WithoutTrailingSlashes(std::move(directory)), type};
}

const Drive* DriveMap::Find(char letter) const {
  auto index = LetterIndex(letter);
  if (!index || !drives_[*index]) return nullptr;
  return &*drives_[*index];
}

std::map<std::string, std::string> DriveMap::ExportedVariables() const {
  std::map<std::string, std::string> variables;
  for (int i = 0; i < 26; ++i)
    if (drives_[i]) variables[std::string("LVRD_DRIVE_") + char('A' + i)] = drives_[i]->directory;
  return variables;
}

std::optional<WindowsPath> ParseWindowsPath(std::string_view cp932) {
  if (cp932.size() < 2 || cp932[1] != ':' || !LetterIndex(cp932[0])) return std::nullopt;
  WindowsPath path;
  path.letter = static_cast<char>('A' + *LetterIndex(cp932[0]));
  std::string_view rest = cp932.substr(2);
  if (rest.empty()) return path;
  // `X:foo` is relative to the drive's current directory, which we lack.
  if (rest[0] != '\\' && rest[0] != '/') return std::nullopt;

  // Decoding first turns every separator byte into a plain backslash and every
  // double-byte character (even one whose second byte is 0x5C) into UTF-8,
  // where no byte of a multi-byte sequence can be a separator.
  std::string utf8 = text::Cp932ToUtf8(rest);
  if (utf8.find(kReplacementCharacter) != std::string::npos) return std::nullopt;

  size_t start = 0;
  // `<=` lets a path ending in a separator yield one last empty component, which is skipped; start
  // passes the end only after the final component. Example: `\a\..\b. ` splits into empty, a, ..,
  // `b. `, leaving the single component b.
  while (start <= utf8.size()) {
    size_t end = utf8.find_first_of("\\/", start);
    if (end == std::string::npos) end = utf8.size();
    std::string component = utf8.substr(start, end - start);
    start = end + 1;
    // Forbidden bytes are checked before trimming, so a colon anywhere in a component rejects the
    // whole path.
    for (unsigned char c : component)
      if (IsForbiddenInName(c)) return std::nullopt;
    // A component such as `...` trims to nothing and is then skipped.
    if (component != "." && component != "..") TrimBlanksAndDots(component, 0);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // A `..` at the root is dropped rather than kept, which is what keeps MapWindowsPath inside
      // the drive's directory.
      if (!path.components.empty()) path.components.pop_back();
      continue;
    }
    path.components.push_back(std::move(component));
  }
  return path;
}

std::string DropTrailingBlanksAndDots(std::string_view cp932) {
  std::string out;
  // The drive `X:` is never a component to trim.
  bool has_drive = cp932.size() >= 2 && cp932[1] == ':';
  size_t component = 0;
  auto close_component = [&] {
    std::string_view text = std::string_view(out).substr(component);
    // The first component is left alone when the text starts with a drive, so `C:` itself is never
    // trimmed; `C:\a..\b ` becomes `C:\a\b`.
    if (text != "." && text != ".." && !(has_drive && component == 0)) TrimBlanksAndDots(out, component);
  };
  for (size_t i = 0; i < cp932.size(); ++i) {
    auto c = static_cast<unsigned char>(cp932[i]);
    // A trail byte may be 0x5C, but never a blank or a dot.
    if (text::IsLeadByte(c) && i + 1 < cp932.size()) {
      out += cp932.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') {
      close_component();
      out += static_cast<char>(c);
      component = out.size();
      continue;
    }
    out += static_cast<char>(c);
  }
  close_component();
  return out;
}

std::optional<char> ParseDriveRoot(std::string_view cp932) {
  if (cp932.size() < 2 || cp932.size() > 3 || cp932[1] != ':') return std::nullopt;
  auto index = LetterIndex(cp932[0]);
  if (!index) return std::nullopt;
  if (cp932.size() == 3 && cp932[2] != '\\' && cp932[2] != '/') return std::nullopt;
  return static_cast<char>('A' + *index);
}

std::optional<std::string> MapWindowsPath(const DriveMap& drives, std::string_view cp932) {
  auto path = ParseWindowsPath(cp932);
  if (!path) return std::nullopt;
  const Drive* drive = drives.Find(path->letter);
  if (!drive) return std::nullopt;
  std::string linux_path = drive->directory;
  for (const std::string& component : path->components) {
    // The check avoids a double slash when the directory is `/`: with components a and b, `/`
    // gives /a/b and /home/u gives /home/u/a/b; a root path returns the directory itself.
    if (linux_path.empty() || linux_path.back() != '/') linux_path += '/';
    linux_path += component;
  }
  return linux_path;
}

std::string CanonicalWindowsPath(const WindowsPath& path) {
  std::string text{path.letter, ':', '\\'};
  for (size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) text += '\\';
    // Components are stored as UTF-8, so each is encoded back to CP932; components a and b on C
    // give `C:\a\b`.
    text += text::Utf8ToCp932(path.components[i]);
  }
  return text;
}

}  // namespace lvrd
