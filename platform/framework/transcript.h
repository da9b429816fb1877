// The transcript (LVRD_TRANSCRIPT): JSON Lines, appended and flushed as events
// happen, so a script can follow a run with any host.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace lvrd {

class Transcript {
 public:
  // Opens `path` for appending; false (errno kept) when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Texts are UTF-8.
  void DialogOpened(int idd, std::string_view caption, const std::optional<std::string>& text);
  void DialogClosed(int idd, int result);
  void CommandRan(std::string_view command, int status);

  ~Transcript() { Close(); }

 private:
  void WriteLine(const std::string& line);
  std::FILE* file_ = nullptr;
};

// The transcript of this run; a closed one writes nothing.
Transcript& CurrentTranscript();

// JSON string literal for UTF-8 text (with quotes).
std::string JsonString(std::string_view utf8);

}  // namespace lvrd
