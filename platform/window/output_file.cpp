/*
 * Writes a run's output through a raw POSIX descriptor. Open truncates the file and then turns
 * blocking back on. WriteLine adds a newline and loops until the whole line is written. The first
 * failure is kept in error_, so IsWritable refuses every later write.
 */
#include "platform/window/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lvrd {

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path) {
  Close();
  error_ = 0;
  path_ = path;
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) return false;
  // Non-blocking was only for the open; a slow reader may hold up the run.
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

void OutputFile::WriteLine(std::string_view line) {
  if (!IsWritable()) return;
  std::string whole(line);
  whole += '\n';
  const char* data = whole.data();
  size_t left = whole.size();
  while (left > 0) {
    ssize_t written = write(fd_, data, left);
    // A write interrupted by a signal is retried, and a write of zero bytes is recorded as EIO so
    // the loop cannot spin.
    if (written < 0 && errno == EINTR) continue;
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
  if (close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  fd_ = -1;
}

}  // namespace lvrd
