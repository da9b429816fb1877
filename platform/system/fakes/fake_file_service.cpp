/*
 * Simulates a Windows file tree in memory, keyed by canonical paths, so the same place is found
 * however a test spells it. Directories live in one set and files in one map from key to bytes;
 * FakeFile writes straight into that map. The error fields make the matching operations fail with
 * the errno they hold.
 */
#include "platform/system/fakes/fake_file_service.h"

#include <cerrno>

namespace lvrd {

class FakeFileService::FakeFile : public WritableFile {
 public:
  // Holds a reference to the service, so the file must not outlive it.
  FakeFile(FakeFileService& service, std::string key) : service_(service), key_(std::move(key)) {}

  bool Write(std::string_view bytes) override {
    if (closed_ || service_.write_error_) {
      errno = closed_ ? EBADF : service_.write_error_;
      return false;
    }
    // Each write appends to the service's bytes at once, so FileBytes sees them before Close.
    service_.files_[key_] += bytes;
    return true;
  }

  bool Close() override {
    // Close marks the file closed even when it fails, so a later Write or Close gets EBADF.
    if (closed_ || service_.close_error_) {
      errno = closed_ ? EBADF : service_.close_error_;
      closed_ = true;
      return false;
    }
    closed_ = true;
    return true;
  }

 private:
  FakeFileService& service_;
  std::string key_;
  bool closed_ = false;
};

FakeFileService::FakeFileService() { AddDrive('C'); }

std::optional<std::string> FakeFileService::Key(std::string_view path) {
  auto parsed = ParseWindowsPath(path);
  if (!parsed) {
    errno = EINVAL;
    return std::nullopt;
  }
  // The canonical form merges spellings: `c:/a/./b` and `C:\a\b` give the same key.
  return CanonicalWindowsPath(*parsed);
}

bool FakeFileService::ParentExists(std::string_view path) const {
  auto parsed = ParseWindowsPath(path);
  if (!parsed || parsed->components.empty()) return false;
  parsed->components.pop_back();
  return directories_.count(CanonicalWindowsPath(*parsed)) > 0;
}

void FakeFileService::AddDrive(char letter) {
  if (auto key = Key(std::string{letter, ':'})) directories_.insert(*key);
}

void FakeFileService::AddDirectory(std::string_view path) {
  auto parsed = ParseWindowsPath(path);
  if (!parsed) return;
  // Every ancestor, the drive root included, is added too, so `C:\a\b` makes C:\, C:\a and C:\a\b.
  WindowsPath partial{parsed->letter, {}};
  directories_.insert(CanonicalWindowsPath(partial));
  for (const std::string& component : parsed->components) {
    partial.components.push_back(component);
    directories_.insert(CanonicalWindowsPath(partial));
  }
}

void FakeFileService::AddFile(std::string_view path, std::string bytes) {
  if (auto key = Key(path)) files_[*key] = std::move(bytes);
}

bool FakeFileService::Exists(std::string_view path) {
  auto key = Key(path);
  if (!key) return false;
  if (directories_.count(*key) || files_.count(*key)) return true;
  errno = ENOENT;
  return false;
}

bool FakeFileService::Remove(std::string_view path) {
  auto key = Key(path);
  if (!key) return false;
  // Directories are never removed; asking for one fails with EISDIR.
  if (files_.erase(*key) == 0) {
    errno = directories_.count(*key) ? EISDIR : ENOENT;
    return false;
  }
  return true;
}

bool FakeFileService::MakeDirectory(std::string_view path) {
  auto key = Key(path);
  if (!key) return false;
  // The checks run in a fixed order, so an injected error wins over EEXIST and ENOENT, but not
  // over an invalid path.
  if (make_directory_error_) {
    errno = make_directory_error_;
    return false;
  }
  if (directories_.count(*key) || files_.count(*key)) {
    errno = EEXIST;
    return false;
  }
  if (!ParentExists(path)) {
    errno = ENOENT;
    return false;
  }
  directories_.insert(*key);
  made_directories_.push_back(*key);
  return true;
}

std::unique_ptr<WritableFile> FakeFileService::CreateForWriting(std::string_view path, bool exclusive) {
  auto key = Key(path);
  if (!key) return nullptr;
  if (open_error_) {
    errno = open_error_;
    return nullptr;
  }
  if (directories_.count(*key)) {
    errno = EISDIR;
    return nullptr;
  }
  if (!ParentExists(path)) {
    errno = ENOENT;
    return nullptr;
  }
  if (exclusive && files_.count(*key)) {
    errno = EEXIST;
    return nullptr;
  }
  // Without exclusive an existing file is truncated; either way the file now exists, empty, before
  // anything is written.
  files_[*key].clear();
  return std::make_unique<FakeFile>(*this, *key);
}

bool FakeFileService::HasDirectory(std::string_view path) const {
  auto key = Key(path);
  return key && directories_.count(*key) > 0;
}

std::optional<std::string> FakeFileService::FileBytes(std::string_view path) const {
  auto key = Key(path);
  if (!key) return std::nullopt;
  auto found = files_.find(*key);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

}  // namespace lvrd
