// Whether a screen reader wants programs on the accessibility bus, asked
// before anything of the bridge is loaded: the session bus's org.a11y.Bus
// answers with its org.a11y.Status properties IsEnabled and
// ScreenReaderEnabled (the bus launcher keeps them in step with the desktop's
// own setting). A few D-Bus messages over the socket, written here, so that
// a window nobody reads loads no D-Bus library; the question is sent at
// once, and the answer read when it has come, so the window need not wait.
#pragma once

#include <cstdint>
#include <string>

namespace lvrd::gui {

class ReaderQuestion {
 public:
  enum class Answer { Pending, Wanted, NotWanted };

  ReaderQuestion() = default;
  ReaderQuestion(const ReaderQuestion&) = delete;
  ReaderQuestion& operator=(const ReaderQuestion&) = delete;
  ~ReaderQuestion();

  // Connects to the session bus at `address` (DBUS_SESSION_BUS_ADDRESS) and
  // sends the question; false (and Why()) when it cannot. The launcher is
  // not started for it: without it running no reader is listening.
  bool Ask(const char* address);
  // The socket to wait on for the answer.
  int Descriptor() const { return fd_; }
  // Reads what has come without waiting; Pending until the answer is whole.
  // The socket is closed once a reader is wanted or the question failed;
  // while none is wanted it stays open, and a change of the status (a reader
  // switched on later) is asked about again: Read then says Pending, then
  // Wanted once the answer says so.
  Answer Read();
  const std::string& Why() const { return why_; }

 private:
  Answer Decide(Answer answer, const char* why);
  // Asks for both properties again; false when the bus does not take it.
  bool SendStatusQuestion();

  int fd_ = -1;
  bool authenticated_ = false;
  uint32_t serial_ = 1;  // of the first of the two questions now asked
  int answered_ = 0;
  bool wanted_ = false;
  unsigned char in_[8192];
  size_t have_ = 0;
  std::string why_;
};

struct ReaderProbe {
  bool wanted = false;
  std::string why;  // when not wanted: no bus, no launcher, switched off...
};

// The question asked and waited for, giving up after `timeout_ms`.
ReaderProbe ProbeReader(const char* address, int timeout_ms);

}  // namespace lvrd::gui
