#include "platform/window/run_observer.h"

#include <algorithm>
#include <vector>

namespace lvrd {
namespace {
std::vector<RunObserver*>& Observers() {
  static std::vector<RunObserver*> observers;
  return observers;
}
}  // namespace

void AddRunObserver(RunObserver* observer) { Observers().push_back(observer); }

void RemoveRunObserver(RunObserver* observer) {
  auto& observers = Observers();
  observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void NotifyDialogOpened(const DialogWindow& window) {
  for (RunObserver* observer : Observers()) observer->DialogOpened(window);
}

void NotifyDialogClosed(const DialogWindow& window) {
  for (RunObserver* observer : Observers()) observer->DialogClosed(window);
}

void NotifyAnswered(const DialogWindow& window, std::string_view action) {
  for (RunObserver* observer : Observers()) observer->Answered(window, action);
}

}  // namespace lvrd
