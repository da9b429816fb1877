// LVRD_RECORD: writes the answer file that replays what the user did.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lvrd {

class Recorder {
 public:
  bool Open(const std::string& path);  // truncates; false when it cannot
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  // One answer line: "<idd> <action>" or "<idd> <action>=<text>" (UTF-8).
  void Answer(int idd, std::string_view action, const std::string* text);
  ~Recorder() { Close(); }

 private:
  std::FILE* file_ = nullptr;
};

Recorder& CurrentRecorder();

}  // namespace lvrd
