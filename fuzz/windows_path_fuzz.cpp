// The Windows-path mapping: whatever the text, the result lies inside the
// drive's directory or names nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/drive_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const lvrd::DriveMap drives = [] {
    lvrd::DriveMap map;
    map.Map('C', "/home/user");
    map.Map('Z', "/");
    map.Map('D', "/media/cdrom", DRIVE_CDROM);
    return map;
  }();
  std::string_view path(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> mapped = lvrd::MapWindowsPath(drives, path);
  if (!mapped) return 0;
  auto parsed = lvrd::ParseWindowsPath(path);
  if (!parsed) std::abort();  // mapped, yet names nothing?
  const lvrd::Drive* drive = drives.Find(parsed->letter);
  if (!drive) std::abort();
  std::string root = drive->directory == "/" ? "" : drive->directory;
  if (mapped->compare(0, root.size(), root) != 0) std::abort();
  if (mapped->size() > root.size() && (*mapped)[root.size()] != '/') std::abort();
  // `..` was resolved: no component left may climb.
  std::string_view rest = std::string_view(*mapped).substr(root.size());
  while (!rest.empty()) {
    rest.remove_prefix(1);
    std::string_view component = rest.substr(0, rest.find('/'));
    if (component == ".." || component == ".") std::abort();
    rest.remove_prefix(component.size());
  }
  return 0;
}
