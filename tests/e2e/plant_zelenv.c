// LD_PRELOAD shim for one test: right after the installer makes a directory,
// plants `zelenv` in it as a link to LVRD_PLANT_TARGET, as a racing program
// would between the mkdir and the write.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int mkdir(const char* path, mode_t mode) {
  int (*real_mkdir)(const char*, mode_t) = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "mkdir");
  int result = real_mkdir(path, mode);
  const char* target = getenv("LVRD_PLANT_TARGET");
  if (result == 0 && target && strlen(path) < 4000) {
    char link[4096 + 8];
    strcpy(link, path);
    strcat(link, "/zelenv");
    symlink(target, link);
  }
  return result;
}
