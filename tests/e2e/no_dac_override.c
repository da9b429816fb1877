// LD_PRELOAD shim for one test: the installer runs without the capabilities
// that let root write where the permissions say no, so that a directory
// without write permission refuses root too, as it refuses anyone else.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

__attribute__((constructor)) static void DropDacOverride(void) {
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  if (syscall(SYS_capget, &header, data) != 0) return;
  const __u32 dac = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~dac;
  data[0].permitted &= ~dac;
  data[0].inheritable &= ~dac;
  syscall(SYS_capset, &header, data);
}
