// Command-line words: a line built by our quoting splits back into the same
// words, and splitting any line never crashes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/command_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> split = lvrd::SplitCommandLine(input);
  for (const std::string& word : split)
    if (word.find('"') != std::string::npos) std::abort();  // quotes are removed

  // Words from the input cut at NULs (0x00 separates words here).
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      words.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  std::optional<std::string> line = lvrd::QuoteCommandLine(words);
  bool has_quote = input.find('"') != std::string::npos;
  if (!line) {
    if (!has_quote) std::abort();
    return 0;
  }
  if (lvrd::SplitCommandLine(*line) != words) std::abort();
  return 0;
}
