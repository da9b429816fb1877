// The file calls on Linux: paths are mapped through the drive map and the
// names go to disk as UTF-8.
#pragma once

#include <optional>
#include <string>

#include "platform/system/drive_map.h"
#include "platform/system/file_service.h"

namespace lvrd {

class LinuxFileService : public FileService {
 public:
  explicit LinuxFileService(DriveMap drives) : drives_(std::move(drives)) {}

  bool Exists(std::string_view path) override;
  bool MakeDirectory(std::string_view path) override;
  std::unique_ptr<WritableFile> CreateForWriting(std::string_view path, bool exclusive) override;
  bool Remove(std::string_view path) override;

 private:
  // The Linux path, or null with errno ENOENT or EINVAL.
  std::optional<std::string> LinuxPath(std::string_view path) const;

  DriveMap drives_;
};

}  // namespace lvrd
