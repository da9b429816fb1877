/*
 * Open records whether it created the file; the runner then compares and locks it, and either
 * Begin truncates a regular file for a run that goes ahead or Discard closes it and removes a file
 * it created. WriteLine and Close keep the first errno in error_, which turns IsWritable false.
 */
#include "platform/record/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lvrd {

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path) {
  Close();
  error_ = 0;
  path_ = path;
  struct stat before;
  // Checked before open so that created_ can tell whether O_CREAT made the file, since Discard
  // removes it only in that case.
  bool existed = stat(path.c_str(), &before) == 0;
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) return false;
  created_ = !existed;
  // Non-blocking was only for the open; a slow reader may hold up the run.
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

bool OutputFile::SameFileAs(int fd) const {
  struct stat mine, theirs;
  if (fd_ < 0 || fd < 0 || fstat(fd_, &mine) != 0 || fstat(fd, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool OutputFile::SameFileAs(const OutputFile& other) const { return SameFileAs(other.fd_); }

bool OutputFile::TryLock() {
  struct stat status;
  if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return true;
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Only EWOULDBLOCK means another holder; any other flock failure returns true and the run goes
    // ahead.
    return errno != EWOULDBLOCK;
  }
  return true;
}

void OutputFile::Begin() {
  struct stat status;
  if (fd_ >= 0 && fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && ftruncate(fd_, 0) != 0)
    error_ = errno;
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  if (created_) {
    // The name it was opened by may be a link to it: remove the file itself,
    // and only while that name is still the file this run made.
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
    ssize_t length = readlink(link, target, sizeof target - 1);
    struct stat opened, named;
    if (length > 0) {
      target[length] = '\0';
      // Unlinks the target only while it is still the same device and inode and still empty, so a
      // file replaced or written meanwhile is left alone.
      if (fstat(fd_, &opened) == 0 && stat(target, &named) == 0 && opened.st_dev == named.st_dev &&
          opened.st_ino == named.st_ino && opened.st_size == 0)
        unlink(target);
    }
  }
  close(fd_);
  fd_ = -1;
}

void OutputFile::WriteLine(std::string_view line) {
  if (!IsWritable()) return;
  std::string whole(line);
  whole += '\n';
  const char* data = whole.data();
  size_t left = whole.size();
  while (left > 0) {
    ssize_t written = write(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    // A write that returns zero sets no errno, so it is kept as EIO; a short positive write just
    // advances and writes the rest.
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  // An interrupted close is not recorded, and an earlier error is kept over a later one.
  if (close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  fd_ = -1;
}

}  // namespace lvrd
