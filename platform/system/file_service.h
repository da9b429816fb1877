// The file calls behind crt::_access, _mkdir, remove and
// fopen/fprintf/fclose.
//
//   FileService
//    +- LinuxFileService   the files under the drive map
//    +- FakeFileService    records directories and file bytes (fakes/)
//
// Paths are CP932 Windows paths. A path that names nothing fails like a
// missing one, with errno ENOENT (unmapped letter) or EINVAL (no path).
// Text-mode translation happens above this seam: files get raw bytes.
#pragma once

#include <memory>
#include <string_view>

namespace lvrd {

class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // Appends `bytes`; false (errno set) when they cannot be written. Writes may
  // be buffered, so a full disk may show only at Close.
  virtual bool Write(std::string_view bytes) = 0;

  // Flushes and closes, once; false (errno set) when flushing or closing
  // failed.
  virtual bool Close() = 0;
};

class FileService {
 public:
  virtual ~FileService() = default;

  // True when anything (file, directory, link) exists at `path`; no
  // permission is tested.
  virtual bool Exists(std::string_view path) = 0;

  // Creates the directory `path`, one level only; false (errno set) when it
  // exists, its parent is missing, or it cannot be made.
  virtual bool MakeDirectory(std::string_view path) = 0;

  // Creates or empties the file `path` for writing; null (errno set) when it
  // cannot be opened. `exclusive`: only a new file, never through a link:
  // anything already there as the file fails (EEXIST), and so does a link
  // as its directory (ENOTDIR or ELOOP).
  virtual std::unique_ptr<WritableFile> CreateForWriting(std::string_view path, bool exclusive) = 0;

  // Removes the file (or link) `path`, never a directory; false (errno set)
  // when it cannot.
  virtual bool Remove(std::string_view path) = 0;
};

}  // namespace lvrd
