// What the kernel sends to end a run: SIGINT, SIGTERM and SIGHUP.
//
// An EndingSignals scope records them instead of letting them kill the
// process, and gives back the dispositions it found when it ends. Scopes
// nest: the innermost one gets the signals (a command run during a host's
// run takes them over for its child and hands them back), and a signal is
// recorded in one scope only. Scopes must end in the reverse order they
// began.
//
// A scope can keep its signals blocked, so that one sent between looking at
// Pending() and starting to wait is not missed: WaitMask() is the mask for
// ppoll or pselect that lets them in only while waiting.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <iterator>

namespace lvrd::os {

class EndingSignals {
 public:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  struct Options {
    // False: each signal still takes its default action until Record().
    bool record = true;
    // Blocked from the start (before the handler goes in) until Unblock()
    // or ForwardTo().
    bool blocked = false;
    // A signal handled elsewhere that Block() and WaitMask() treat like
    // ours (a terminal's resize); 0 for none.
    int waited_with = 0;
  };

  EndingSignals() : EndingSignals(Options{}) {}
  explicit EndingSignals(const Options& options);
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // From now on signals are recorded, no longer taking their default action.
  void Record() { recording_ = 1; }

  // The last signal recorded; 0 when none. Take() also forgets it.
  int Pending() const { return pending_; }
  int Take();
  // Take(), also saying whether the terminal sent it (Ctrl+C typed, a
  // hang-up) rather than a process (kill).
  int Take(bool& from_terminal);

  // Holds the signals back until Unblock(); calling it again changes nothing.
  void Block();
  void Unblock();
  // The mask Block() found, less the signals: for a wait that they end.
  const sigset_t* WaitMask() const { return &wait_mask_; }

  // Each signal from now on, and any held back, is also sent to the
  // process group `group`; unblocks them.
  void ForwardTo(pid_t group);

  // In a child between fork and exec (async-signal-safe): the dispositions
  // and mask the process had before this scope began. Handlers become
  // defaults at exec; ignored signals stay ignored.
  void RestoreInChild() const;

 private:
  static void OnSignal(int signal_number, siginfo_t* info, void* context);
  // `mask` less ours and the one waited with.
  sigset_t LettingIn(sigset_t mask) const;

  volatile sig_atomic_t pending_ = 0;
  volatile sig_atomic_t from_terminal_ = 0;
  volatile sig_atomic_t recording_;
  volatile sig_atomic_t group_ = 0;
  EndingSignals* outer_;
  int waited_with_;
  sigset_t signals_;  // ours, and the one waited with
  sigset_t entry_mask_;
  sigset_t wait_mask_;
  bool blocked_ = false;
  struct sigaction previous_[std::size(kSignals)];
};

// Ends the process as `signal_number` would have without a handler: for a
// handler that cannot (or must not) go on. Async-signal-safe.
void RaiseWithDefaultAction(int signal_number);

}  // namespace lvrd::os
