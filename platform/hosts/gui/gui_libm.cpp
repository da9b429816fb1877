// FLTK's calls of log and pow, kept on the first versions the C library had
// (read off libm by the build: GLIBC_2.2.5 on x86-64, others elsewhere).
// Linked against glibc 2.29 or newer they would bind to the versions that
// release added, and the module would not load on older systems; the two
// differ only in how errors are reported, which FLTK never looks at.
extern "C" {
#ifdef LVRD_LOG_VERSION
__asm__(".symver lvrd_base_log,log@" LVRD_LOG_VERSION);
double lvrd_base_log(double);
__attribute__((visibility("hidden"))) double __wrap_log(double x) { return lvrd_base_log(x); }
#endif
#ifdef LVRD_POW_VERSION
__asm__(".symver lvrd_base_pow,pow@" LVRD_POW_VERSION);
double lvrd_base_pow(double, double);
__attribute__((visibility("hidden"))) double __wrap_pow(double x, double y) { return lvrd_base_pow(x, y); }
#endif
}
