// A file service in memory: it records the directories made and the bytes
// written, keyed by canonical Windows path (`C:\Lumivard\zelenv`, CP932), and
// can be told to fail. It keeps the real rules: a directory is made one
// level at a time, anything existing blocks it, a file needs its directory.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system/drive_map.h"
#include "platform/system/file_service.h"

namespace lvrd {

class FakeFileService : public FileService {
 public:
  // Starts with the root of drive C and nothing else.
  FakeFileService();

  // Setup: a drive root, a directory (its parents need not exist) or a file.
  void AddDrive(char letter);
  void AddDirectory(std::string_view path);
  void AddFile(std::string_view path, std::string bytes);

  // The next calls of that kind fail with `error` (0 lets them succeed).
  void FailMakeDirectory(int error) { make_directory_error_ = error; }
  void FailOpen(int error) { open_error_ = error; }
  void FailWrite(int error) { write_error_ = error; }
  void FailClose(int error) { close_error_ = error; }

  bool Exists(std::string_view path) override;
  bool MakeDirectory(std::string_view path) override;
  std::unique_ptr<WritableFile> CreateForWriting(std::string_view path, bool exclusive) override;
  bool Remove(std::string_view path) override;

  // Any spelling of a path finds its entry (`c:/Lumivard\\zelenv` too).
  bool HasDirectory(std::string_view path) const;
  std::optional<std::string> FileBytes(std::string_view path) const;

  // Directories made by MakeDirectory, in order; files and their bytes.
  const std::vector<std::string>& MadeDirectories() const { return made_directories_; }
  const std::map<std::string, std::string>& Files() const { return files_; }

 private:
  class FakeFile;

  // The canonical key, or null (errno EINVAL) when the path names nothing.
  static std::optional<std::string> Key(std::string_view path);
  // True when the directory holding `path` exists.
  bool ParentExists(std::string_view path) const;

  std::set<std::string> directories_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> made_directories_;
  int make_directory_error_ = 0;
  int open_error_ = 0;
  int write_error_ = 0;
  int close_error_ = 0;
};

}  // namespace lvrd
