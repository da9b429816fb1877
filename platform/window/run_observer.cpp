/*
 * Passes each dialog event on to the observers in the order they were added; only pointers are
 * kept, so an observer must be removed before it is destroyed.
 */
#include "platform/window/run_observer.h"

#include <algorithm>

namespace lvrd {

void RunObservers::Remove(RunObserver& observer) {
  // Drops every copy of an observer that was added twice; an observer that is absent changes
  // nothing.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void RunObservers::DialogOpened(const DialogWindow& window) const {
  for (RunObserver* observer : observers_) observer->DialogOpened(window);
}

void RunObservers::DialogClosed(const DialogWindow& window) const {
  for (RunObserver* observer : observers_) observer->DialogClosed(window);
}

void RunObservers::Answered(const DialogWindow& window, std::string_view action) const {
  for (RunObserver* observer : observers_) observer->Answered(window, action);
}

}  // namespace lvrd
