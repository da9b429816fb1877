#include "platform/system/linux_file_service.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace lvrd {
namespace {

class StdioFile : public WritableFile {
 public:
  explicit StdioFile(std::FILE* file) : file_(file) {}
  ~StdioFile() override {
    if (file_) std::fclose(file_);
  }

  bool Write(std::string_view bytes) override {
    if (!file_) {
      errno = EBADF;
      return false;
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

  bool Close() override {
    if (!file_) {
      errno = EBADF;
      return false;
    }
    // An earlier write may have failed with its error left in the stream; the
    // close must report it even when the final flush succeeds.
    bool had_error = std::ferror(file_) != 0;
    int saved_errno = errno;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (had_error && closed) errno = saved_errno ? saved_errno : EIO;
    return closed && !had_error;
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::optional<std::string> LinuxFileService::LinuxPath(std::string_view path) const {
  auto parsed = ParseWindowsPath(path);
  if (!parsed) {
    errno = EINVAL;
    return std::nullopt;
  }
  auto mapped = MapWindowsPath(drives_, path);
  if (!mapped) errno = ENOENT;
  return mapped;
}

bool LinuxFileService::Exists(std::string_view path) {
  auto linux_path = LinuxPath(path);
  if (!linux_path) return false;
  struct stat status;
  return lstat(linux_path->c_str(), &status) == 0;
}

bool LinuxFileService::MakeDirectory(std::string_view path) {
  auto linux_path = LinuxPath(path);
  if (!linux_path) return false;
  return mkdir(linux_path->c_str(), 0777) == 0;
}

std::unique_ptr<WritableFile> LinuxFileService::CreateForWriting(std::string_view path) {
  auto linux_path = LinuxPath(path);
  if (!linux_path) return nullptr;
  std::FILE* file = std::fopen(linux_path->c_str(), "wb");
  if (!file) return nullptr;
  return std::make_unique<StdioFile>(file);
}

}  // namespace lvrd
