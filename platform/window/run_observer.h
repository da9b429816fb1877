// Run observers: what watches a run without taking part in it (the
// transcript, the recorder). The window layer tells them of every dialog
// shown and every answer given; whoever runs the program lists them in the
// run's RunObservers.
#pragma once

#include <string_view>
#include <vector>

namespace lvrd {

class DialogWindow;

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The dialog is initialised and about to be shown.
  virtual void DialogOpened(const DialogWindow& window) { (void)window; }
  // Its modal loop has ended; window.Result() is what DoModal returns.
  virtual void DialogClosed(const DialogWindow& window) { (void)window; }
  // A user action that answers `window`, in the answer file's words ("ok",
  // "cancel", "esc", "close", "sys=0x0010"), just before it takes effect.
  virtual void Answered(const DialogWindow& window, std::string_view action) {
    (void)window;
    (void)action;
  }
};

// The observers of one run, told in the order they were added.
class RunObservers {
 public:
  void Add(RunObserver& observer) { observers_.push_back(&observer); }
  void Remove(RunObserver& observer);

  void DialogOpened(const DialogWindow& window) const;
  void DialogClosed(const DialogWindow& window) const;
  void Answered(const DialogWindow& window, std::string_view action) const;

 private:
  std::vector<RunObserver*> observers_;
};

}  // namespace lvrd
