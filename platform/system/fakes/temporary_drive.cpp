/*
 * Gives a test a scratch directory, made on construction and deleted recursively on destruction,
 * and a scope that keeps the real services installed on an environment mapping C: to it. Members
 * are built in declaration order, so the directory exists before the environment names it and is
 * removed only after the services are gone.
 */
#include "platform/system/fakes/temporary_drive.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace lvrd {
namespace {

// Failures are ignored and 0 continues the walk, so an entry that cannot be removed does not stop
// the rest.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lvrd_system.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
  // Depth first, not following links, so nothing outside is touched.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

Environment ScopedTemporaryDrive::Merged(const std::string& directory, const Environment& overrides) {
  Environment environment = ProcessEnvironment();
  environment["LVRD_DRIVE_C"] = directory;
  // Overrides go on last, so they can replace LVRD_DRIVE_C itself.
  for (const auto& [name, value] : overrides) environment[name] = value;
  return environment;
}

ScopedTemporaryDrive::ScopedTemporaryDrive(const Environment& overrides)
    : environment_(Merged(directory_.Path(), overrides)),
      real_(environment_),
      scope_(real_.Services()) {}

}  // namespace lvrd
