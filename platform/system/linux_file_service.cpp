#include "platform/system/linux_file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool LinuxFileService::Remove(std::string_view path) {
  auto linux_path = LinuxPath(path);
  return linux_path && unlink(linux_path->c_str()) == 0;
}

bool LinuxFileService::MakeDirectory(std::string_view path) {
  auto linux_path = LinuxPath(path);
  if (!linux_path) return false;
  return mkdir(linux_path->c_str(), 0777) == 0;
}

std::unique_ptr<WritableFile> LinuxFileService::CreateForWriting(std::string_view path, bool exclusive) {
  auto linux_path = LinuxPath(path);
  if (!linux_path) return nullptr;
  // Exclusive creation goes through a handle on the directory, so that
  // nothing swapped in between the checks and the write (a link planted as
  // the file or as its directory) can send the bytes elsewhere.
  size_t slash = linux_path->rfind('/');
  std::string directory = slash == 0 ? "/" : linux_path->substr(0, slash);
  std::string name = linux_path->substr(slash + 1);
  int directory_fd = open(directory.c_str(), O_DIRECTORY | O_CLOEXEC | O_PATH | (exclusive ? O_NOFOLLOW : 0));
  if (directory_fd < 0) return nullptr;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  int fd = openat(directory_fd, name.c_str(), flags, 0666);
  int saved = errno;
  close(directory_fd);
  errno = saved;
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    saved = errno;
    close(fd);
    errno = saved;
    return nullptr;
  }
  return std::make_unique<StdioFile>(file);
}

}  // namespace lvrd
