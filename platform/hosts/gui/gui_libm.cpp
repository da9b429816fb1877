// FLTK's calls of log and pow, kept on the versions every x86-64 C library
// has. Linked against glibc 2.29 or newer they would bind to the versions
// that release added, and the module would not load on older systems; the
// two differ only in how errors are reported, which FLTK never looks at.
__asm__(".symver lvrd_base_log,log@GLIBC_2.2.5");
__asm__(".symver lvrd_base_pow,pow@GLIBC_2.2.5");

extern "C" {
double lvrd_base_log(double);
double lvrd_base_pow(double, double);

__attribute__((visibility("hidden"))) double __wrap_log(double x) { return lvrd_base_log(x); }
__attribute__((visibility("hidden"))) double __wrap_pow(double x, double y) { return lvrd_base_pow(x, y); }
}
