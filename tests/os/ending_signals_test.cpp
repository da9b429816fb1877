// What the hosts' own tests cannot see of EndingSignals: scopes handing the
// signals back in order, a signal held back until the wait, forwarding to a
// child's group, and the default action before Record().
#include "platform/os/ending_signals.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace lvrd::os {
namespace {

volatile sig_atomic_t g_handled = 0;
void Count(int) { g_handled = g_handled + 1; }

// A handler of the process's own, in place for the length of a test.
class OwnHandler {
 public:
  explicit OwnHandler(int signal_number) : signal_number_(signal_number) {
    g_handled = 0;
    struct sigaction action = {};
    action.sa_handler = Count;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, &previous_);
  }
  ~OwnHandler() { sigaction(signal_number_, &previous_, nullptr); }

 private:
  int signal_number_;
  struct sigaction previous_;
};

sigset_t CurrentMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

bool SameSignals(const sigset_t& a, const sigset_t& b) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    if (sigismember(&a, signal_number) != sigismember(&b, signal_number)) return false;
  return true;
}

// A command's scope inside a host's: the signal is the inner scope's alone;
// each scope's end hands the signals back to what was there before it.
TEST(EndingSignals, NestedScopesHandBackInOrder) {
  OwnHandler term(SIGTERM), hangup(SIGHUP);
  sigset_t before = CurrentMask();
  {
    EndingSignals host;
    {
      EndingSignals::Options blocked;
      blocked.blocked = true;
      EndingSignals command(blocked);
      command.Unblock();
      raise(SIGTERM);
      EXPECT_EQ(command.Pending(), SIGTERM);
      EXPECT_EQ(host.Pending(), 0) << "taken by both scopes";
    }
    raise(SIGHUP);
    EXPECT_EQ(host.Pending(), SIGHUP) << "the outer scope's handler is not back";
    EXPECT_EQ(host.Take(), SIGHUP);
    EXPECT_EQ(host.Pending(), 0);
    EXPECT_EQ(g_handled, 0);
  }
  raise(SIGTERM);
  raise(SIGHUP);
  EXPECT_EQ(g_handled, 2) << "the process's own handlers are not back";
  EXPECT_TRUE(SameSignals(CurrentMask(), before)) << "the mask is not as it was";
}

// A signal sent after the last look at Pending() but before the wait began
// is held back, and ends the wait at once; so does the signal waited with.
// The process starts with them all blocked, as a parent may leave them.
TEST(EndingSignals, SignalBeforeTheWaitEndsIt) {
  struct Row {
    int sent;
    int recorded;
  };
  for (Row row : {Row{SIGINT, SIGINT}, Row{SIGTERM, SIGTERM}, Row{SIGHUP, SIGHUP}, Row{SIGWINCH, 0}}) {
    OwnHandler resize(SIGWINCH);
    sigset_t inherited;
    sigemptyset(&inherited);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&inherited, signal_number);
    pthread_sigmask(SIG_BLOCK, &inherited, nullptr);
    EndingSignals::Options options;
    options.waited_with = SIGWINCH;
    EndingSignals signals(options);
    signals.Block();
    raise(row.sent);
    EXPECT_EQ(signals.Pending(), 0) << row.sent << " was not held back";
    EXPECT_EQ(g_handled, 0) << row.sent << " was not held back";

    int never[2];
    ASSERT_EQ(pipe(never), 0);
    pollfd input{never[0], POLLIN, 0};
    timespec limit{5, 0};
    auto start = std::chrono::steady_clock::now();
    int ready = ppoll(&input, 1, &limit, signals.WaitMask());
    int error = errno;
    auto waited = std::chrono::steady_clock::now() - start;
    close(never[0]);
    close(never[1]);

    EXPECT_EQ(ready, -1) << row.sent;
    EXPECT_EQ(error, EINTR) << row.sent;
    EXPECT_LT(waited, std::chrono::seconds(2)) << row.sent;
    EXPECT_EQ(signals.Take(), row.recorded) << row.sent;
    EXPECT_EQ(g_handled, row.sent == SIGWINCH ? 1 : 0) << row.sent;
    signals.Unblock();
  }
}

// A signal that came while the child's group was not yet known is passed
// on once it is, to the whole group, and the child runs with the mask the
// process had.
TEST(EndingSignals, ForwardedToTheChildsGroup) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  EndingSignals::Options options;
  options.blocked = true;
  EndingSignals forwarding(options);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    forwarding.RestoreInChild();
    // A shell clears its mask itself: look before it does.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&mask, SIGTERM)) _exit(126);
    dup2(ready[1], 3);
    execl("/bin/sh", "sh", "-c", "sleep 10 & echo >&3; wait", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  setpgid(child, child);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not start";
  close(ready[0]);

  kill(getpid(), SIGTERM);
  EXPECT_EQ(forwarding.Pending(), 0) << "not held back until the group is known";
  forwarding.ForwardTo(child);
  EXPECT_EQ(forwarding.Pending(), SIGTERM);

  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  ASSERT_EQ(waited, child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: nothing reached it";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // The whole group got it: its background sleep is gone too.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (kill(-child, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(kill(-child, 0), -1) << "the rest of the group still runs";
  kill(-child, SIGKILL);
}

// Before Record() a signal ends the process as if there were no handler
// (the terminal is not ours yet); after it, it is only recorded.
TEST(EndingSignalsDeathTest, DefaultActionUntilRecorded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EndingSignals::Options options;
  options.record = false;
  EXPECT_EXIT(
      {
        EndingSignals signals(options);
        raise(SIGHUP);
        _exit(0);
      },
      testing::KilledBySignal(SIGHUP), "");
  EXPECT_EXIT(
      {
        EndingSignals signals(options);
        signals.Record();
        raise(SIGHUP);
        _exit(signals.Pending() == SIGHUP ? 3 : 4);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace lvrd::os
