/*
 * Tests how a drive letter gets its Windows drive type and free-space figures on Linux.
 * ClassifyFileSystem turns a file-system magic number and a mount type into a FileSystemKind, and
 * ParseMountInfo reads mountinfo lines. Disks are told apart further by sysfs removable flags and
 * by the CD major number. GetDriveTypeA runs this over the directory named by LVRD_DRIVE_D, whose
 * type suffix overrides detection. FreeSpaceFigures rescales block counts into 32-bit cluster
 * figures, which GetDiskFreeSpaceA reports for a real file system and withholds for texts that are
 * no mapped root.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/linux_drive_service.h"
#include "platform/system/system.h"

namespace lvrd {

// Found by argument-dependent lookup, so gtest prints figures readably.
std::ostream& operator<<(std::ostream& out, const DiskFreeFigures& f) {
  return out << "{" << f.sectors_per_cluster << ", " << f.bytes_per_sector << ", " << f.free_clusters << ", "
             << f.total_clusters << "}";
}

namespace {

struct ClassifyRow {
  unsigned long magic;
  const char* mount_type;
  FileSystemKind kind;
};

TEST(ClassifyFileSystemTest, ByMagicThenMountType) {
  // The rows sharing magic 0x65735546 show that the mount type decides there: fuse.sshfs is
  // remote, fuseblk is a disk, and anything else is unknown. proc and sysfs count as unknown, not
  // as disks.
  const ClassifyRow rows[] = {
      {0x01021994, "tmpfs", FileSystemKind::kRamDisk},
      {0x858458F6, "", FileSystemKind::kRamDisk},
      {0x9660, "iso9660", FileSystemKind::kCdRom},
      {0x15013346, "", FileSystemKind::kCdRom},
      {0x6969, "nfs4", FileSystemKind::kRemote},
      {0xFF534D42, "cifs", FileSystemKind::kRemote},
      {0xFE534D42, "", FileSystemKind::kRemote},
      {0x01021997, "9p", FileSystemKind::kRemote},
      {0x65735546, "fuse.sshfs", FileSystemKind::kRemote},
      {0x65735546, "fuseblk", FileSystemKind::kDisk},
      // A FUSE file system that says nothing known about itself.
      {0x65735546, "fuse.lxcfs", FileSystemKind::kUnknown},
      {0x65735546, "", FileSystemKind::kUnknown},
      {0xEF53, "ext4", FileSystemKind::kDisk},
      {0x58465342, "xfs", FileSystemKind::kDisk},
      {0x9123683E, "btrfs", FileSystemKind::kDisk},
      {0x4D44, "vfat", FileSystemKind::kDisk},
      {0x794C7630, "overlay", FileSystemKind::kDisk},
      {0x2FC12FC1, "zfs", FileSystemKind::kDisk},
      {0x9FA0, "proc", FileSystemKind::kUnknown},
      {0x62656572, "sysfs", FileSystemKind::kUnknown},
      // A magic not in the table falls back to the mount type.
      {0x12345678, "nfs", FileSystemKind::kRemote},
      {0x12345678, "", FileSystemKind::kUnknown},
  };
  for (const ClassifyRow& row : rows)
    EXPECT_EQ(ClassifyFileSystem(row.magic, row.mount_type), row.kind)
        << std::hex << row.magic << " " << row.mount_type;
}

TEST(MountInfoTest, ParsesOptionalFieldsAndEscapes) {
  // Lines follow the mountinfo layout. The number of optional fields before the lone "-" varies
  // (one on the first line, two on the second), so type and source must be found after the "-"
  // rather than at fixed places. \040 is the octal escape for a blank in the mount point.
  const char* text =
      "29 1 252:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "40 29 0:36 / /mnt/my\\040disk rw master:2 shared:3 - fuse.sshfs me@host:/x rw\n"
      "41 29 0:37 / /run rw - tmpfs tmpfs rw\n"
      "garbage line\n";
  auto mounts = ParseMountInfo(text);
  // The garbage line is skipped instead of failing the whole parse, which leaves three mounts.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].major, 252u);
  EXPECT_EQ(mounts[0].minor, 0u);
  EXPECT_EQ(mounts[0].type, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/vda");
  EXPECT_EQ(mounts[1].mount_point, "/mnt/my disk");
  EXPECT_EQ(mounts[1].type, "fuse.sshfs");
  EXPECT_EQ(mounts[1].minor, 36u);
  EXPECT_EQ(mounts[2].type, "tmpfs");
}

struct MachineRow {
  const char* what;
  std::string variable;  // LVRD_DRIVE_D
  UINT type;
};

// Facts of the machines this runs on: / is ext4 on a virtio disk, /dev/shm a
// tmpfs, /proc the proc file system.
TEST(DriveTypeTest, OnThisMachine) {
  // Each row sets LVRD_DRIVE_D and expects the same type for three spellings of D's root. A
  // missing directory or a regular file gives DRIVE_NO_ROOT_DIR even with a type suffix, so the
  // directory check comes before the override. /:notatype is read whole as a directory, which does
  // not exist.
  const MachineRow rows[] = {
      {"root file system", "/", DRIVE_FIXED},
      {"tmpfs", "/dev/shm", DRIVE_RAMDISK},
      {"proc", "/proc", DRIVE_UNKNOWN},
      {"missing directory", "/nonexistent/lvrd", DRIVE_NO_ROOT_DIR},
      {"a file, not a directory", "/etc/hostname", DRIVE_NO_ROOT_DIR},
      {"override", "/:cdrom", DRIVE_CDROM},
      {"override on proc", "/proc:remote", DRIVE_REMOTE},
      {"override on a missing directory", "/nonexistent/lvrd:fixed", DRIVE_NO_ROOT_DIR},
      {"not a type: read as a directory", "/:notatype", DRIVE_NO_ROOT_DIR},
  };
  for (const MachineRow& row : rows) {
    ScopedTemporaryDrive drive(Environment{{"LVRD_DRIVE_D", row.variable}});
    for (const char* root : {"D:\\", "D:", "d:/"})
      EXPECT_EQ(GetDriveTypeA(root), row.type) << row.what << " " << root;
  }
}

TEST(DriveTypeTest, TextsThatAreNoRoot) {
  ScopedTemporaryDrive drive(Environment{{"LVRD_DRIVE_D", "/"}});
  // C comes from the temporary drive and is a real directory. Each text in the list is refused: an
  // unmapped letter, a path below a root, a missing colon, an empty text, a UNC start and CP932
  // bytes. Null is refused too.
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  for (const char* root : {"E:\\", "D:\\usr", "D", "", "\\\\server\\", "\x95\x5C\x8E"})
    EXPECT_EQ(GetDriveTypeA(root), DRIVE_NO_ROOT_DIR) << root;
  EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_NO_ROOT_DIR);
}

// A fake sysfs decides between removable and fixed for the disk holding the
// test's directory.
TEST(DriveTypeTest, RemovableFlagOfDiskOrParentDisk) {
  TemporaryDirectory sysfs;
  struct stat status;
  ASSERT_EQ(stat("/", &status), 0);
  // The sysfs entry for a block device is named major:minor, taken here from the device holding /.
  std::string device = std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
  // Major 0 means no block device backs /, so there is no sysfs entry to fake.
  if (major(status.st_dev) == 0) GTEST_SKIP() << "/ has an anonymous device here";

  DetectionSources sources;
  sources.sysfs_block = sysfs.Path();
  // The device as a partition: the flag lives in its parent directory.
  std::string disk = sysfs.Path() + "/disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((disk + "/part").c_str(), 0755), 0);
  // The major:minor entry links to disk/part, imitating a partition whose whole-disk directory
  // sits one level up.
  ASSERT_EQ(symlink((disk + "/part").c_str(), (sysfs.Path() + "/" + device).c_str()), 0);

  // Order matters here. The parent's flag decides while part has none, and writing part/removable
  // last shows that the device's own flag takes precedence.
  std::ofstream(disk + "/removable") << "1\n";
  EXPECT_EQ(DetectDriveType("/", sources), DRIVE_REMOVABLE);
  std::ofstream(disk + "/removable") << "0\n";
  EXPECT_EQ(DetectDriveType("/", sources), DRIVE_FIXED);
  // The device's own flag wins over its parent's.
  std::ofstream(disk + "/part/removable") << "1\n";
  EXPECT_EQ(DetectDriveType("/", sources), DRIVE_REMOVABLE);
}

// A disk file system on a CD drive (major 11) is a CD-ROM, though its
// device is flagged removable like any other CD drive.
TEST(DriveTypeTest, BlockDeviceOfMajor11IsACdRom) {
  TemporaryDirectory sysfs;
  DetectionSources sources;
  sources.sysfs_block = sysfs.Path();
  struct Row {
    unsigned major, minor;
    const char* removable;  // the flag in the fake sysfs; null: none
    UINT type;
  };
  // Major 11 gives DRIVE_CDROM whatever its flag says, or when it has none. Other devices follow
  // their flag, and a device with no flag counts as fixed.
  const Row rows[] = {
      {11, 0, "1\n", DRIVE_CDROM},
      {11, 1, "0\n", DRIVE_CDROM},
      {11, 2, nullptr, DRIVE_CDROM},
      {8, 16, "1\n", DRIVE_REMOVABLE},
      {8, 0, "0\n", DRIVE_FIXED},
      {252, 0, nullptr, DRIVE_FIXED},
  };
  for (const Row& row : rows) {
    std::string device = sysfs.Path() + "/" + std::to_string(row.major) + ":" + std::to_string(row.minor);
    // Each row gets its own major:minor directory, so flags never carry over between rows.
    ASSERT_EQ(mkdir(device.c_str(), 0755), 0);
    if (row.removable) std::ofstream(device + "/removable") << row.removable;
    EXPECT_EQ(BlockDeviceDriveType(row.major, row.minor, sources), row.type) << row.major << ":" << row.minor;
  }
}

struct FiguresRow {
  const char* what;
  unsigned long long block_size, available_blocks, total_blocks;
  DiskFreeFigures figures;
};


// Binary units for building the block counts in the table below.
constexpr unsigned long long KiB = 1024, MiB = KiB * KiB, GiB = KiB * MiB, TiB = KiB * GiB;

TEST(FreeSpaceFiguresTest, Arithmetic) {
  // Worked: 4096-byte blocks make 8 sectors of 512 per cluster. 3 TiB in sectors is 6442450944,
  // over 32 bits, so sectors per cluster doubles to 2 and both counts halve to 3221225472. A total
  // of 0x300000000 halves to 0x180000000, still too large, then to 0xC0000000 with 4 sectors, and
  // free shrinks from 10 to 5 to 2 on the same scale. 3 blocks of 1000 bytes are 3000 bytes, or 5
  // whole sectors. Once 2^31 sectors per cluster cannot double further, the counts clamp to
  // 0xFFFFFFFF.
  const FiguresRow rows[] = {
      {"small, 4 KiB blocks", 4096, 100, 1000, {8, 512, 100, 1000}},
      {"512-byte blocks", 512, 7, 9, {1, 512, 7, 9}},
      {"4 GiB + 10 MiB free in 4 KiB blocks", 4096, (4 * GiB + 10 * MiB) / 4096, (8 * GiB) / 4096,
       {8, 512, 1051136, 2097152}},
      {"4 GiB + 10 MiB free in sectors", 512, (4 * GiB + 10 * MiB) / 512, (4 * GiB + 10 * MiB) / 512,
       {1, 512, 8409088, 8409088}},
      {"3 TiB free in sectors doubles once", 512, 3 * TiB / 512, 3 * TiB / 512,
       {2, 512, 3221225472, 3221225472}},
      {"3 TiB free in 4 KiB blocks fits", 4096, 3 * TiB / 4096, 3 * TiB / 4096, {8, 512, 805306368, 805306368}},
      {"count just over 32 bits: halves rounding down", 512, 0x100000001ull, 0x100000001ull,
       {2, 512, 0x80000000, 0x80000000}},
      {"odd count halves down", 512, 0x1FFFFFFFFull, 0x1FFFFFFFFull, {2, 512, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"the total alone needs doubling", 512, 10, 0x300000000ull, {4, 512, 2, 0xC0000000}},
      {"block size no multiple of 512", 1000, 3, 3, {1, 512, 5, 5}},
      {"nothing free", 4096, 0, 0, {8, 512, 0, 0}},
      {"clusters cannot grow further: clamped", 1ull << 40, 1ull << 40, 1ull << 40,
       {0x80000000, 512, 0xFFFFFFFF, 0xFFFFFFFF}},
  };
  for (const FiguresRow& row : rows)
    EXPECT_EQ(FreeSpaceFigures(row.block_size, row.available_blocks, row.total_blocks), row.figures) << row.what;
}

TEST(FreeSpaceTest, RealFileSystemUnderTemporaryDrive) {
  ScopedTemporaryDrive drive;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters));
  struct statvfs file_system;
  ASSERT_EQ(statvfs(drive.Directory().c_str(), &file_system), 0);
  // Free blocks for unprivileged use times the fragment size give the free bytes to compare
  // against.
  unsigned long long available = static_cast<unsigned long long>(file_system.f_bavail) * file_system.f_frsize;
  // The leading 1ull makes the product 64-bit, so multiplying three 32-bit DWORDs cannot overflow.
  unsigned long long reported = 1ull * free_clusters * sectors_per_cluster * bytes_per_sector;
  EXPECT_EQ(bytes_per_sector, 512u);
  EXPECT_GE(sectors_per_cluster, 1u);
  EXPECT_LE(free_clusters, total_clusters);
  // Never more than is free, and at most one cluster less (the disk may
  // change a little between the two calls, hence the slack).
  EXPECT_LE(reported, available + 64 * MiB);
  // Rounding down to whole clusters can lose up to one cluster, hence the extra cluster on this
  // side.
  EXPECT_GE(reported + 1ull * sectors_per_cluster * 512 + 64 * MiB, available);
}

TEST(FreeSpaceTest, FailsForUnmappedMissingOrNoRoot) {
  ScopedTemporaryDrive drive(Environment{{"LVRD_DRIVE_D", "/nonexistent/lvrd"}});
  // Sevens mark untouched outputs: a failing call must leave the figures alone, which is checked
  // through the first one.
  DWORD figures[4] = {7, 7, 7, 7};
  // D points at a missing directory and E is unmapped; the remaining texts are not root texts.
  for (const char* root : {"D:\\", "E:\\", "C:\\x", "", "\\\\server\\share"}) {
    EXPECT_FALSE(GetDiskFreeSpaceA(root, &figures[0], &figures[1], &figures[2], &figures[3])) << root;
    EXPECT_EQ(figures[0], 7u) << root;
  }
}

}  // namespace
}  // namespace lvrd
