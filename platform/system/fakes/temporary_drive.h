// The real system services on a drive of a test's own: a fresh temporary
// directory mapped as C:, removed with everything in it at the end.
#pragma once

#include <string>

#include "platform/system/environment.h"
#include "platform/system/system_services.h"

namespace lvrd {

// A directory made by mkdtemp under TMPDIR (or /tmp), removed recursively
// when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Installs the real services, built from this process's environment with
// LVRD_DRIVE_C set to a temporary directory and `overrides` applied on top
// (an entry with an empty value maps nothing), for the life of the object.
class ScopedTemporaryDrive {
 public:
  explicit ScopedTemporaryDrive(const Environment& overrides = {});

  // The Linux directory that C:\ names.
  const std::string& Directory() const { return directory_.Path(); }
  const Environment& UsedEnvironment() const { return environment_; }

 private:
  static Environment Merged(const std::string& directory, const Environment& overrides);

  TemporaryDirectory directory_;
  Environment environment_;
  RealSystemServices real_;
  ScopedSystemServices scope_;
};

}  // namespace lvrd
