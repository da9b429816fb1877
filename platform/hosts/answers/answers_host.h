// The answers host: no display; replays the answer file named by LVRD_ANSWERS.
//
// Implements: every user action of the answer grammar (ok, cancel, esc,
// close, sys=), typed text for the directory prompt, one WM_PAINT when a
// dialog opens and after each system command (on a surface that draws
// nothing). Fails closed: a dialog that does not match the next line, or one
// that opens after the last line, ends the run with status 65.
// The whole file is read (at most kMaxAnswerFileBytes) and checked before
// the run starts; what it accepts comes from the program's resources.
// Does not implement: help (F1), moving or sizing.
#pragma once

#include <memory>
#include <string>

#include "platform/window/host.h"
#include "platform/hosts/answers/answer_file.h"
#include "platform/os/ending_signals.h"

namespace lvrd {

// Beyond this an answer file is refused (64) without reading further.
constexpr size_t kMaxAnswerFileBytes = 1 << 20;

class AnswersHost : public Host {
 public:
  AnswersHost(std::string path, std::vector<Answer> answers);
  void RunModal(DialogWindow& window) override;
  void RunEnded(int& status) override;

  // Reads and checks the whole file named by LVRD_ANSWERS.
  static std::unique_ptr<Host> Create(const ResourceModule& resources, HostStartError& error);

 private:
  void Apply(DialogWindow& window, const Answer& answer);
  [[noreturn]] void Mismatch(const DialogWindow& window);

  std::string path_;
  std::vector<Answer> answers_;
  size_t next_ = 0;
  // A signal between dialogs ends the run at the next one, with its end
  // record, rather than killing the process without one.
  os::EndingSignals signals_;
};

}  // namespace lvrd
