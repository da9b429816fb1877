// The drive queries on Linux: each root is looked up in the drive map and
// answered from the file system under the drive's directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/drive_map.h"
#include "platform/system/drive_service.h"

namespace lvrd {

// What a file system type says about the drive before its device is known.
enum class FileSystemKind { kUnknown, kRamDisk, kCdRom, kRemote, kDisk };

// Classifies by statfs magic, falling back to the mount type of mountinfo
// (`fuse.sshfs`, `nfs4`, ...) for FUSE and for magics not known here.
FileSystemKind ClassifyFileSystem(unsigned long magic, std::string_view mount_type);

// One line of /proc/self/mountinfo.
struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mount_point;
  std::string type;    // `ext4`, `fuse.sshfs`, ...
  std::string source;  // `/dev/vda`, `overlay`, ...; octal escapes decoded
};
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Where detection looks; tests point these at a tree of their own.
struct DetectionSources {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string sysfs_block = "/sys/dev/block";
};

// DRIVE_CDROM, DRIVE_REMOVABLE or DRIVE_FIXED for the block device
// major:minor that holds a disk file system.
UINT BlockDeviceDriveType(unsigned major, unsigned minor, const DetectionSources& sources);

// DRIVE_* of the file system holding `directory` (no override applied);
// DRIVE_NO_ROOT_DIR when it is not an existing directory.
UINT DetectDriveType(const std::string& directory, const DetectionSources& sources);

class LinuxDriveService : public DriveService {
 public:
  explicit LinuxDriveService(DriveMap drives, DetectionSources sources = {})
      : drives_(std::move(drives)), sources_(std::move(sources)) {}

  UINT DriveType(std::string_view root) override;
  std::optional<DiskFreeFigures> FreeSpace(std::string_view root) override;

 private:
  DriveMap drives_;
  DetectionSources sources_;
};

}  // namespace lvrd
