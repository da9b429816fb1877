/*
 * Answers drive type and free space for a mapped drive letter from the Linux file system under
 * that drive's directory. Type detection runs in stages: stat confirms a directory, statfs gives
 * the file system magic, mountinfo supplies the mount type and source for the directory's device,
 * and the classification either settles the type or, for disk file systems, hands over to the
 * block device, whose major number and sysfs removable flag separate CD, removable and fixed. A
 * type set in the drive map overrides detection, except when the directory is missing.
 */
#include "platform/system/linux_drive_service.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdio>

#include "platform/system/environment.h"

namespace lvrd {
namespace {

constexpr unsigned kCdRomMajor = 11;
// Every FUSE file system reports this one magic, so it says nothing about what the mount is.
constexpr unsigned long kFuseMagic = 0x65735546;

struct KnownMagic {
  unsigned long magic;
  FileSystemKind kind;
};

// Compared against f_type after DetectDriveType masks it to 32 bits.
constexpr KnownMagic kMagics[] = {
    {0x01021994, FileSystemKind::kRamDisk},  // tmpfs
    {0x858458F6, FileSystemKind::kRamDisk},  // ramfs
    {0x9660, FileSystemKind::kCdRom},        // iso9660
    {0x15013346, FileSystemKind::kCdRom},    // udf
    {0x6969, FileSystemKind::kRemote},       // nfs
    {0xFF534D42, FileSystemKind::kRemote},   // cifs
    {0xFE534D42, FileSystemKind::kRemote},   // smb2
    {0x517B, FileSystemKind::kRemote},       // smbfs
    {0x00C36400, FileSystemKind::kRemote},   // ceph
    {0x5346414F, FileSystemKind::kRemote},   // afs
    {0x6B414653, FileSystemKind::kRemote},   // kafs
    {0x01021997, FileSystemKind::kRemote},   // 9p
    {0x73757245, FileSystemKind::kRemote},   // coda
    {0x564C, FileSystemKind::kRemote},       // ncp
    {0xEF53, FileSystemKind::kDisk},         // ext2, ext3, ext4
    {0x58465342, FileSystemKind::kDisk},     // xfs
    {0x9123683E, FileSystemKind::kDisk},     // btrfs
    {0xF2F52010, FileSystemKind::kDisk},     // f2fs
    {0x4D44, FileSystemKind::kDisk},         // vfat, msdos
    {0x2011BAB0, FileSystemKind::kDisk},     // exfat
    {0x5346544E, FileSystemKind::kDisk},     // ntfs
    {0x7366746E, FileSystemKind::kDisk},     // ntfs3
    {0x794C7630, FileSystemKind::kDisk},     // overlay
    {0x73717368, FileSystemKind::kDisk},     // squashfs
    {0x2FC12FC1, FileSystemKind::kDisk},     // zfs
    {0x3153464A, FileSystemKind::kDisk},     // jfs
    {0x52654973, FileSystemKind::kDisk},     // reiserfs
    {0x482B, FileSystemKind::kDisk},         // hfsplus
};

struct KnownMountType {
  std::string_view type;
  FileSystemKind kind;
};

// FUSE file systems say what they are only through their mount type.
constexpr KnownMountType kMountTypes[] = {
    {"tmpfs", FileSystemKind::kRamDisk},         {"ramfs", FileSystemKind::kRamDisk},
    {"iso9660", FileSystemKind::kCdRom},         {"udf", FileSystemKind::kCdRom},
    {"nfs", FileSystemKind::kRemote},            {"nfs4", FileSystemKind::kRemote},
    {"cifs", FileSystemKind::kRemote},           {"smb3", FileSystemKind::kRemote},
    {"smbfs", FileSystemKind::kRemote},          {"ceph", FileSystemKind::kRemote},
    {"afs", FileSystemKind::kRemote},            {"9p", FileSystemKind::kRemote},
    {"fuse.sshfs", FileSystemKind::kRemote},     {"fuse.s3fs", FileSystemKind::kRemote},
    {"fuse.rclone", FileSystemKind::kRemote},    {"fuse.gcsfuse", FileSystemKind::kRemote},
    {"fuse.glusterfs", FileSystemKind::kRemote}, {"fuse.ceph-fuse", FileSystemKind::kRemote},
    {"fuse.curlftpfs", FileSystemKind::kRemote}, {"fuse.davfs", FileSystemKind::kRemote},
    {"fuse.smbnetfs", FileSystemKind::kRemote},  {"fuse.goofys", FileSystemKind::kRemote},
    {"fuse.juicefs", FileSystemKind::kRemote},   {"fuse.httpfs", FileSystemKind::kRemote},
    {"fuseblk", FileSystemKind::kDisk},          {"ext2", FileSystemKind::kDisk},
    {"ext3", FileSystemKind::kDisk},             {"ext4", FileSystemKind::kDisk},
    {"xfs", FileSystemKind::kDisk},              {"btrfs", FileSystemKind::kDisk},
    {"f2fs", FileSystemKind::kDisk},             {"vfat", FileSystemKind::kDisk},
    {"msdos", FileSystemKind::kDisk},            {"exfat", FileSystemKind::kDisk},
    {"ntfs", FileSystemKind::kDisk},             {"ntfs3", FileSystemKind::kDisk},
    {"overlay", FileSystemKind::kDisk},          {"squashfs", FileSystemKind::kDisk},
    {"zfs", FileSystemKind::kDisk},
};

// Comparison is exact and case-sensitive: an unlisted FUSE type such as `fuse.foo` is kUnknown.
FileSystemKind KindOfMountType(std::string_view type) {
  for (const auto& known : kMountTypes)
    if (known.type == type) return known.kind;
  return FileSystemKind::kUnknown;
}

// mountinfo writes space, tab, newline and backslash in paths as a backslash and three octal
// digits; only escapes whose first digit is 0-3, so the value fits a byte, are decoded, e.g.
// `\040` becomes a space, and anything else is copied as it stands.
std::string DecodeOctalEscapes(std::string_view field) {
  std::string decoded;
  for (size_t i = 0; i < field.size(); ++i) {
    // `i + 3 < size` guarantees all three digits are present before they are read.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

bool IsRemovable(const DetectionSources& sources, unsigned major, unsigned minor) {
  // The sysfs entry is named by major:minor, e.g. `8:1` under sysfs_block.
  std::string device = sources.sysfs_block + "/" + std::to_string(major) + ":" + std::to_string(minor);
  // A partition has no flag of its own; its parent disk, one level up in the
  // device tree the link points into, has it.
  auto flag = ReadSystemFile(device + "/removable");
  if (!flag) flag = ReadSystemFile(device + "/../removable");
  // Only a first byte of '1' counts; a missing or empty flag means not removable.
  return flag && !flag->empty() && (*flag)[0] == '1';
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, unsigned major, unsigned minor) {
  const MountEntry* found = nullptr;
  // The last entry wins: a later mount on the same device hides earlier ones.
  for (const MountEntry& mount : mounts)
    if (mount.major == major && mount.minor == minor) found = &mount;
  return found;
}

bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The FUSE magic is never looked up, so FUSE mounts and unlisted magics alike fall to the mount
// type; unknown in both gives kUnknown.
FileSystemKind ClassifyFileSystem(unsigned long magic, std::string_view mount_type) {
  if (magic != kFuseMagic) {
    for (const auto& known : kMagics)
      if (known.magic == magic) return known.kind;
  }
  return KindOfMountType(mount_type);
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  for (std::string_view line : SplitLines(text)) {
    std::vector<std::string> fields;
    for (size_t at = 0; at < line.size();) {
      if (IsFieldSpace(line[at])) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < line.size() && !IsFieldSpace(line[end])) ++end;
      fields.emplace_back(line.substr(at, end - at));
      at = end;
    }
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // The optional fields end at a lone `-`; a line without it, with under five fields, or lacking
    // type and source after it is skipped. Example: `36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 -
    // ext3 /dev/root rw` has its separator at field 7, type ext3, source /dev/root.
    if (fields.size() < 5 || separator + 2 >= fields.size()) continue;
    MountEntry mount;
    // A line whose device field does not read as two numbers is dropped.
    if (std::sscanf(fields[2].c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
    mount.mount_point = DecodeOctalEscapes(fields[4]);
    mount.type = fields[separator + 1];
    mount.source = DecodeOctalEscapes(fields[separator + 2]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

UINT DetectDriveType(const std::string& directory, const DetectionSources& sources) {
  struct stat directory_status;
  // A missing path or a non-directory gives the no-root answer before any file system is
  // consulted.
  if (stat(directory.c_str(), &directory_status) != 0 || !S_ISDIR(directory_status.st_mode))
    return DRIVE_NO_ROOT_DIR;
  struct statfs file_system;
  if (statfs(directory.c_str(), &file_system) != 0) return DRIVE_UNKNOWN;

  unsigned device_major = major(directory_status.st_dev);
  unsigned device_minor = minor(directory_status.st_dev);
  // An unreadable mountinfo parses as empty, leaving no mount and so classification by magic
  // alone.
  std::vector<MountEntry> mounts = ParseMountInfo(ReadSystemFile(sources.mountinfo).value_or(""));
  const MountEntry* mount = FindMount(mounts, device_major, device_minor);

  // f_type may be signed and wider than 32 bits; masking keeps magics with the top bit set, such
  // as the cifs one, equal to the table entries.
  auto magic = static_cast<unsigned long>(file_system.f_type) & 0xFFFFFFFFul;
  switch (ClassifyFileSystem(magic, mount ? mount->type : "")) {
    case FileSystemKind::kUnknown: return DRIVE_UNKNOWN;
    case FileSystemKind::kRamDisk: return DRIVE_RAMDISK;
    case FileSystemKind::kCdRom: return DRIVE_CDROM;
    case FileSystemKind::kRemote: return DRIVE_REMOTE;
    case FileSystemKind::kDisk: break;
  }

  // Overlay and btrfs report an anonymous device (major 0): the block device
  // is the mount's source, when that is one.
  if (device_major == 0) {
    struct stat source_status;
    // With no mount, a source that is not a path (`overlay`), or one that is not a block device,
    // the drive is taken as fixed.
    if (!mount || stat(mount->source.c_str(), &source_status) != 0 || !S_ISBLK(source_status.st_mode))
      return DRIVE_FIXED;
    device_major = major(source_status.st_rdev);
    device_minor = minor(source_status.st_rdev);
  }
  return BlockDeviceDriveType(device_major, device_minor, sources);
}

UINT BlockDeviceDriveType(unsigned major, unsigned minor, const DetectionSources& sources) {
  // CD drives are marked removable too, so they are told apart first: a
  // disk file system on a CD (a UDF or ext image) is still on a CD.
  if (major == kCdRomMajor) return DRIVE_CDROM;
  if (IsRemovable(sources, major, minor)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// An unparsable root or an unmapped letter is DRIVE_NO_ROOT_DIR; detection runs even with an
// override, so a missing directory reports no root instead of the forced type.
UINT LinuxDriveService::DriveType(std::string_view root) {
  auto letter = ParseDriveRoot(root);
  if (!letter) return DRIVE_NO_ROOT_DIR;
  const Drive* drive = drives_.Find(*letter);
  if (!drive) return DRIVE_NO_ROOT_DIR;
  UINT detected = DetectDriveType(drive->directory, sources_);
  if (detected == DRIVE_NO_ROOT_DIR) return detected;
  return drive->type.value_or(detected);
}

// errno follows the file service: EINVAL for an unparsable root, ENOENT for an unmapped letter,
// ENOTDIR when the mapped path is no directory; stat and statvfs failures leave their own errno.
std::optional<DiskFreeFigures> LinuxDriveService::FreeSpace(std::string_view root) {
  auto letter = ParseDriveRoot(root);
  if (!letter) {
    errno = EINVAL;
    return std::nullopt;
  }
  const Drive* drive = drives_.Find(*letter);
  if (!drive) {
    errno = ENOENT;
    return std::nullopt;
  }
  struct stat directory_status;
  if (stat(drive->directory.c_str(), &directory_status) != 0) return std::nullopt;
  if (!S_ISDIR(directory_status.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  struct statvfs file_system;
  if (statvfs(drive->directory.c_str(), &file_system) != 0) return std::nullopt;
  // f_frsize is the unit of the block counts; f_bsize is used only when it is 0. Example:
  // 4096-byte fragments with 1000 available give 8000 free sectors, 8 per cluster, 1000 free
  // clusters.
  unsigned long long block_size = file_system.f_frsize ? file_system.f_frsize : file_system.f_bsize;
  return FreeSpaceFigures(block_size, file_system.f_bavail, file_system.f_blocks);
}

}  // namespace lvrd
