/*
 * Writes answer lines to one shared file, one line per answer, flushing each so the file is whole
 * after every answer.
 */
#include "platform/framework/recorder.h"

namespace lvrd {

bool Recorder::Open(const std::string& path) {
  Close();
  // Mode "w" truncates an existing file; an earlier file was closed just above.
  file_ = std::fopen(path.c_str(), "w");
  if (file_) {
    std::fputs("# Recorded by lvrd_install; replay with LVRD_ANSWERS=FILE.\n", file_);
    std::fflush(file_);
  }
  return file_ != nullptr;
}

void Recorder::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Recorder::Answer(int idd, std::string_view action, const std::string* text) {
  if (!file_) return;
  std::string line = std::to_string(idd) + " " + std::string(action);
  // Gives "102 ok" without text, "102 ok=abc" with it.
  if (text) line += "=" + *text;
  line += "\n";
  std::fputs(line.c_str(), file_);
  std::fflush(file_);
}

Recorder& CurrentRecorder() {
  static Recorder recorder;
  return recorder;
}

}  // namespace lvrd
