// A host for unit tests: each dialog that opens is handed to the next step
// of a script, which plays the user. A dialog with no step left fails the
// test and is cancelled, so a wrong path never hangs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/run_context.h"
#include "platform/window/dialog_window.h"
#include "platform/window/host.h"

namespace lvrd::testing {

struct ShownDialog {
  int idd;
  std::string text;  // control 1000 when it opened (UTF-8), if any
  int result = 0;
};

class ScriptedHost : public Host {
 public:
  using Step = std::function<void(DialogWindow&)>;

  // Answers the next dialog, which must have id `idd`.
  ScriptedHost& Then(int idd, Step step);
  // Common steps.
  ScriptedHost& ThenOk(int idd);
  ScriptedHost& ThenCancel(int idd);    // the second button
  ScriptedHost& ThenEscape(int idd);
  ScriptedHost& ThenClose(int idd);     // the close box
  ScriptedHost& ThenType(int idd, const std::string& utf8);  // then OK

  void RunModal(DialogWindow& window) override;
  RECT ClientRect(const DialogWindow& window) const override;

  // Every dialog shown, in order of opening.
  const std::vector<ShownDialog>& Shown() const { return shown_; }
  std::vector<int> ShownIds() const;
  bool ScriptFinished() const { return next_ == steps_.size(); }

  RECT client_rect{0, 0, 372, 190};

 private:
  struct Entry {
    int idd;
    Step step;
  };
  std::vector<Entry> steps_;
  size_t next_ = 0;
  std::vector<ShownDialog> shown_;
};

// A run shown by `host` for the length of a test, with the system services
// in place around it; `app` is what AfxGetApp() gives.
class ScopedHost {
 public:
  ScopedHost(Host& host, const ResourceModule& resources, CWinApp* app = nullptr)
      : run_(app, host, resources, SystemServices{}) {}

  RunContext& Run() { return run_; }

 private:
  RunContext run_;
};

}  // namespace lvrd::testing
