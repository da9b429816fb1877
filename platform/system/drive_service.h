// The drive queries behind GetDriveTypeA and GetDiskFreeSpaceA.
//
//   DriveService
//    +- LinuxDriveService   statfs, mountinfo and sysfs under the drive map
//    +- FakeDriveService    figures set by a test (fakes/)
//
// Roots are CP932 texts as the program passes them (`X:\`, `X:`, `X:/`).
#pragma once

#include <optional>
#include <string_view>

#include "platform/win32/win_types.h"

namespace lvrd {

// What GetDiskFreeSpaceA reports.
struct DiskFreeFigures {
  DWORD sectors_per_cluster = 0;
  DWORD bytes_per_sector = 0;
  DWORD free_clusters = 0;
  DWORD total_clusters = 0;

  bool operator==(const DiskFreeFigures& other) const {
    return sectors_per_cluster == other.sectors_per_cluster && bytes_per_sector == other.bytes_per_sector &&
           free_clusters == other.free_clusters && total_clusters == other.total_clusters;
  }
};

class DriveService {
 public:
  virtual ~DriveService() = default;

  // DRIVE_* of the drive `root` names; DRIVE_NO_ROOT_DIR for any text that is
  // no root, an unmapped letter, or a directory that does not exist.
  virtual UINT DriveType(std::string_view root) = 0;

  // Free and total space of the drive `root` names, or null (errno set) when
  // it names no mapped, existing directory.
  virtual std::optional<DiskFreeFigures> FreeSpace(std::string_view root) = 0;
};

// Figures for a file system of `total_blocks` blocks of `block_size` bytes,
// `available_blocks` of them free to the caller. Clusters start at the block
// size (at least one 512-byte sector); while a count does not fit 32 bits
// the sectors per cluster double and the counts halve, rounding down, so the
// free figure is never more than is free; what still does not fit is clamped
// to 0xFFFFFFFF.
DiskFreeFigures FreeSpaceFigures(unsigned long long block_size, unsigned long long available_blocks,
                                 unsigned long long total_blocks);

}  // namespace lvrd
