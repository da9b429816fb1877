// A drive service answering what a test set per drive letter.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/drive_service.h"

namespace lvrd {

class FakeDriveService : public DriveService {
 public:
  // Drive `letter` has `type` and, when given, `figures`; without figures
  // its free-space query fails. Letters never set have no root (type 1).
  void SetDrive(char letter, UINT type, std::optional<DiskFreeFigures> figures = std::nullopt);

  // Figures for `bytes` free (and as many in total) in 512-byte clusters,
  // converted as the real service converts them.
  static DiskFreeFigures FiguresForFreeBytes(unsigned long long bytes);

  UINT DriveType(std::string_view root) override;
  std::optional<DiskFreeFigures> FreeSpace(std::string_view root) override;

  // Every root asked about, type and space queries alike, in order.
  const std::vector<std::string>& Queries() const { return queries_; }

 private:
  struct FakeDrive {
    UINT type;
    std::optional<DiskFreeFigures> figures;
  };
  const FakeDrive* Find(std::string_view root) const;

  std::array<std::optional<FakeDrive>, 26> drives_;
  std::vector<std::string> queries_;
};

}  // namespace lvrd
