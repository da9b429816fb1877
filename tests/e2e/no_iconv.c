// LD_PRELOAD shim for one test: a C library whose gconv modules are missing,
// as on a system stripped of its locales.
#include <errno.h>
#include <iconv.h>

iconv_t iconv_open(const char* to, const char* from) {
  (void)to;
  (void)from;
  errno = EINVAL;
  return (iconv_t)-1;
}
