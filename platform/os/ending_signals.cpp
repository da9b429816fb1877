#include "platform/os/ending_signals.h"

#include <atomic>
#include <cerrno>

namespace lvrd::os {
namespace {

// The scope the handler records in. A handler may run on any thread, so
// this is a lock-free atomic rather than a plain pointer.
std::atomic<EndingSignals*> g_innermost{nullptr};
static_assert(std::atomic<EndingSignals*>::is_always_lock_free);

sigset_t Ending() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : EndingSignals::kSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

EndingSignals::EndingSignals(const Options& options)
    : recording_(options.record ? 1 : 0), outer_(g_innermost.load()), waited_with_(options.waited_with) {
  signals_ = Ending();
  if (waited_with_) sigaddset(&signals_, waited_with_);
  // Held back while the handler changes hands, so that no signal finds a
  // scope half made.
  sigset_t ending = Ending();
  pthread_sigmask(SIG_BLOCK, options.blocked ? &signals_ : &ending, &entry_mask_);
  g_innermost.store(this);
  struct sigaction action = {};
  action.sa_sigaction = OnSignal;
  action.sa_mask = ending;
  // No SA_RESTART: a signal ends the wait it comes in.
  action.sa_flags = SA_SIGINFO;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
  if (options.blocked) {
    blocked_ = true;
    wait_mask_ = LettingIn(entry_mask_);
  } else {
    pthread_sigmask(SIG_SETMASK, &entry_mask_, nullptr);
  }
}

EndingSignals::~EndingSignals() {
  sigset_t ending = Ending();
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  group_ = 0;
  // The outer scope first: a signal on another thread meanwhile is then
  // the outer scope's, not lost in this one.
  g_innermost.store(outer_);
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  pthread_sigmask(SIG_SETMASK, &entry_mask_, nullptr);
}

sigset_t EndingSignals::LettingIn(sigset_t mask) const {
  for (int signal_number : kSignals) sigdelset(&mask, signal_number);
  if (waited_with_) sigdelset(&mask, waited_with_);
  return mask;
}

int EndingSignals::Take() {
  int signal_number = pending_;
  pending_ = 0;
  return signal_number;
}

int EndingSignals::Take(bool& from_terminal) {
  from_terminal = from_terminal_ != 0;
  return Take();
}

void EndingSignals::Block() {
  if (blocked_) return;
  pthread_sigmask(SIG_BLOCK, &signals_, &wait_mask_);
  wait_mask_ = LettingIn(wait_mask_);
  blocked_ = true;
}

void EndingSignals::Unblock() {
  if (!blocked_) return;
  pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
  blocked_ = false;
}

void EndingSignals::ForwardTo(pid_t group) {
  group_ = group;
  Unblock();
}

void EndingSignals::RestoreInChild() const {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  pthread_sigmask(SIG_SETMASK, &entry_mask_, nullptr);
}

void EndingSignals::OnSignal(int signal_number, siginfo_t* info, void*) {
  int saved_errno = errno;
  EndingSignals* scope = g_innermost.load();
  if (scope && scope->recording_) {
    // The terminal's own signals (a key, a hang-up) come from the kernel;
    // kill(2) from a process says SI_USER or SI_QUEUE.
    scope->from_terminal_ = info && info->si_code == SI_KERNEL;
    scope->pending_ = signal_number;
    pid_t group = scope->group_;
    if (group > 0) kill(-group, signal_number);
  } else if (scope) {
    RaiseWithDefaultAction(signal_number);
  }
  errno = saved_errno;
}

void RaiseWithDefaultAction(int signal_number) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

}  // namespace lvrd::os
