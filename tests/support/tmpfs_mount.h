// A tmpfs mounted on an existing directory for as long as the object lives.
// Mounting needs root: tests skip when mounted() is false, saying error().
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lvrd::testing {

class TmpfsMount {
 public:
  TmpfsMount(std::string dir, const std::string& options, unsigned long flags = 0) : dir_(std::move(dir)) {
    if (mount("tmpfs", dir_.c_str(), "tmpfs", flags, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace lvrd::testing
