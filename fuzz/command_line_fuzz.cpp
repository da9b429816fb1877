// Command-line words: splitting any line never crashes, removes every quote,
// and keeps blanks only inside quotes.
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

  // Blanks separate only outside quotes: a line without quotes splits into
  // words that hold none.
  if (input.find('"') == std::string::npos) {
    for (const std::string& word : split)
      if (word.empty() || word.find_first_of(" \t") != std::string::npos) std::abort();
  }
  return 0;
}
