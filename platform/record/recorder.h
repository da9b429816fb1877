// LVRD_RECORD: writes the answer file that replays what the user did, one
// line for each answer as it is given. Window management is never recorded:
// it checks nothing on replay.
#pragma once

#include <string>

#include "platform/record/output_file.h"
#include "platform/window/run_observer.h"

namespace lvrd {

class Recorder : public RunObserver {
 public:
  // Opens without emptying; false (errno set) when it cannot.
  bool Open(const std::string& path) { return file_.Open(path); }
  // Empties it and writes a heading comment: the run goes ahead.
  void Begin();
  void Close() { file_.Close(); }
  OutputFile& File() { return file_; }

  void Answered(const DialogWindow& window, std::string_view action) override;

 private:
  OutputFile file_;
};

}  // namespace lvrd
