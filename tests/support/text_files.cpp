/*
 * Reads a run's output files whole and splits them into their non-empty lines.
 */
#include "tests/support/text_files.h"

#include <fstream>
#include <sstream>

namespace lvrd::testing {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  // Only '\n' splits lines, so a '\r' before it stays; "a\n\nb" gives {"a", "b"}.
  while (std::getline(stream, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace lvrd::testing
