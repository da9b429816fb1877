/*
 * Reads the process environment into a map and offers small helpers for reading system files whole
 * and splitting their text into lines.
 */
#include "platform/system/environment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace lvrd {

Environment ProcessEnvironment() {
  Environment environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals) continue;
    // Splits at the first `=`, so `A=b=c` gives A with value `b=c`; emplace keeps the first of two
    // entries with the same name.
    environment.emplace(std::string(*entry, static_cast<size_t>(equals - *entry)), std::string(equals + 1));
  }
  return environment;
}

std::string EnvironmentValue(const Environment& environment, const std::string& name) {
  auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}

// Plain read(2): iostreams would bring the C++ locale machinery into the
// program for this alone.
std::optional<std::string> ReadSystemFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing into a program started by exec.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // `a\n\nb\n` gives a, an empty line and b; an empty text gives no lines. The views point into
  // `text`, which must outlive them.
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace lvrd
