/*
 * Turns statvfs block counts into the sectors, clusters and cluster counts of a free-space query,
 * each of which must fit a DWORD.
 */
#include "platform/system/drive_service.h"

#include <algorithm>

namespace lvrd {
namespace {

constexpr unsigned long long kBytesPerSector = 512;
constexpr unsigned long long kLargestDword = 0xFFFFFFFF;
constexpr unsigned long long kLargestSectorsPerCluster = 0x80000000;

using Wide = unsigned __int128;

DWORD Clamped(Wide count) {
  return static_cast<DWORD>(count > kLargestDword ? kLargestDword : count);
}

}  // namespace

DiskFreeFigures FreeSpaceFigures(unsigned long long block_size, unsigned long long available_blocks,
                                 unsigned long long total_blocks) {
  // Sectors are counted exactly (128 bits), so a block size that is no
  // multiple of 512 loses only the last partial sector.
  Wide free_sectors = Wide(available_blocks) * block_size / kBytesPerSector;
  Wide total_sectors = Wide(total_blocks) * block_size / kBytesPerSector;

  // A cluster starts as one block when the block is whole sectors, then doubles until both counts
  // fit 32 bits or the cap is hit; past the cap Clamped saturates. Example: 4096-byte blocks and
  // 2^33 total blocks give 2^36 sectors; 8 sectors per cluster leaves 2^33 clusters, 16 leaves
  // 2^32, still too many, so 32 gives 2^31.
  unsigned long long sectors_per_cluster = 1;
  if (block_size % kBytesPerSector == 0 && block_size / kBytesPerSector > 1)
    sectors_per_cluster = std::min(block_size / kBytesPerSector, kLargestSectorsPerCluster);
  while ((free_sectors / sectors_per_cluster > kLargestDword ||
          total_sectors / sectors_per_cluster > kLargestDword) &&
         sectors_per_cluster < kLargestSectorsPerCluster)
    sectors_per_cluster *= 2;

  DiskFreeFigures figures;
  figures.sectors_per_cluster = static_cast<DWORD>(sectors_per_cluster);
  figures.bytes_per_sector = static_cast<DWORD>(kBytesPerSector);
  figures.free_clusters = Clamped(free_sectors / sectors_per_cluster);
  figures.total_clusters = Clamped(total_sectors / sectors_per_cluster);
  return figures;
}

}  // namespace lvrd
