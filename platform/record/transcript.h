// The transcript (LVRD_TRANSCRIPT): JSON Lines, UTF-8, written as events
// happen, so a script can follow a run with any host. Each run starts the
// file afresh with a start record and ends it with an end record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/host.h"
#include "platform/record/output_file.h"
#include "platform/window/run_observer.h"

namespace lvrd {

class Transcript : public RunObserver {
 public:
  bool Open(const std::string& path) { return file_.Open(path); }
  void Close() { file_.Close(); }
  OutputFile& File() { return file_; }

  // Texts are UTF-8. Empties the file first: the run goes ahead.
  void RunStarted(std::string_view version, std::string_view host, const std::vector<std::string>& options,
                  long pid);
  // `error_name` names why a command could not start ("ENOENT"), else empty.
  void CommandRan(std::string_view command, int status, std::string_view error_name);
  // `cause` is left out when empty.
  void RunEnded(int status, std::string_view reason, std::string_view cause, const RecordFields& fields);

  void DialogOpened(const DialogWindow& window) override;
  void DialogClosed(const DialogWindow& window) override;

 private:
  OutputFile file_;
};

// JSON string literal for UTF-8 text (with quotes).
std::string JsonString(std::string_view utf8);

}  // namespace lvrd
