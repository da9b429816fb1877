/* Preloaded to play a system whose C library has no CP932 converter. */
#include <errno.h>
#include <iconv.h>

iconv_t iconv_open(const char* to, const char* from) {
  (void)to;
  (void)from;
  errno = EINVAL;
  return (iconv_t)-1;
}
