// Run observers: what watches a run without taking part in it (the
// transcript, the recorder). The window layer tells them of every dialog
// shown and every answer given; whoever runs the program adds them.
#pragma once

#include <string_view>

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

// Observers are told in the order they were added.
void AddRunObserver(RunObserver* observer);
void RemoveRunObserver(RunObserver* observer);

void NotifyDialogOpened(const DialogWindow& window);
void NotifyDialogClosed(const DialogWindow& window);
void NotifyAnswered(const DialogWindow& window, std::string_view action);

}  // namespace lvrd
