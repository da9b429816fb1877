/*
 * Answers drive queries from a per-letter table that a test fills, logging every root it is asked
 * about.
 */
#include "platform/system/fakes/fake_drive_service.h"

#include <cerrno>

#include "platform/system/drive_map.h"

namespace lvrd {

void FakeDriveService::SetDrive(char letter, UINT type, std::optional<DiskFreeFigures> figures) {
  auto upper = ParseDriveRoot(std::string{letter, ':'});
  // ParseDriveRoot upper-cases the letter and rejects non-letters, which are silently ignored;
  // setting a letter again replaces it.
  if (upper) drives_[*upper - 'A'] = FakeDrive{type, figures};
}

DiskFreeFigures FakeDriveService::FiguresForFreeBytes(unsigned long long bytes) {
  // Rounds down to whole 512-byte blocks: 1000 bytes report one free block.
  return FreeSpaceFigures(512, bytes / 512, bytes / 512);
}

const FakeDriveService::FakeDrive* FakeDriveService::Find(std::string_view root) const {
  auto letter = ParseDriveRoot(root);
  if (!letter || !drives_[*letter - 'A']) return nullptr;
  return &*drives_[*letter - 'A'];
}

UINT FakeDriveService::DriveType(std::string_view root) {
  // Recorded before the lookup, so roots that fail appear in Queries too.
  queries_.emplace_back(root);
  const FakeDrive* drive = Find(root);
  return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

std::optional<DiskFreeFigures> FakeDriveService::FreeSpace(std::string_view root) {
  queries_.emplace_back(root);
  const FakeDrive* drive = Find(root);
  if (!drive || !drive->figures) {
    errno = ENOENT;
    return std::nullopt;
  }
  return drive->figures;
}

}  // namespace lvrd
