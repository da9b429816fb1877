// LD_PRELOAD shim for one test: the installer's mkdir first leaves the file
// LVRD_STALL_MARK and waits (up to 20 s) for a signal, so that a test can
// send one while the installer is between two dialogs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int mkdir(const char* path, mode_t mode) {
  int (*real_mkdir)(const char*, mode_t) = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
  const char* mark = getenv("LVRD_STALL_MARK");
  if (mark) {
    int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    struct timespec wait = {20, 0};
    nanosleep(&wait, NULL);  // ends early, with EINTR, at a signal the installer handles
  }
  return real_mkdir(path, mode);
}
