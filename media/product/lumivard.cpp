// Lumivard 1.0, the product the sample media installs. It reads zelenv from
// its own directory and says where it lives, so a user can see the install
// worked.
#include <iconv.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string OwnDirectory() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// zelenv holds CP932 text; the terminal wants UTF-8.
std::string ToUtf8(const std::string& cp932) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
  std::string out(cp932.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(cp932.data());
  size_t in_left = cp932.size();
  char* o = out.data();
  size_t out_left = out.size();
  size_t result = iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return cp932;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

int main() {
  const std::string directory = OwnDirectory();
  const std::string zelenv = directory + "/zelenv";
  std::ifstream file(zelenv, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "lumivard: cannot read %s: is Lumivard installed?\n", zelenv.c_str());
    return 1;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("ZEL_PATH=", 0) != 0) continue;
    std::string value = line.substr(9);
    // Both fields are the install path, written unquoted: split in the middle.
    std::string path = value;
    if (value.size() % 2 == 1 && value.substr(0, value.size() / 2) == value.substr(value.size() / 2 + 1))
      path = value.substr(0, value.size() / 2);
    std::printf("Lumivard 1.0 lives in %s\n", ToUtf8(path).c_str());
    std::printf("(%s, read from %s)\n", directory.c_str(), zelenv.c_str());
    return 0;
  }
  std::fprintf(stderr, "lumivard: %s has no ZEL_PATH line\n", zelenv.c_str());
  return 1;
}
