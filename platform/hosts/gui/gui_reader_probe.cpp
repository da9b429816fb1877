// The question to the session bus, in the D-Bus wire format (little- or
// big-endian replies, EXTERNAL authentication, unix sockets by path or in
// the abstract namespace). Kept small and in fixed buffers: it is in every
// window's module and runs with every first window.
#include "platform/hosts/gui/gui_reader_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lvrd::gui {
namespace {

// Message types, the flag that stops the bus from launching a missing service, and header field
// codes, as the D-Bus wire format numbers them.
constexpr uint8_t kMethodCall = 1, kMethodReturn = 2, kError = 3, kSignal = 4;
constexpr uint8_t kNoAutoStart = 0x2;
constexpr uint8_t kFieldPath = 1, kFieldInterface = 2, kFieldMember = 3, kFieldReplySerial = 5,
                  kFieldDestination = 6, kFieldSignature = 8;

// Monotonic milliseconds, so a clock change cannot move a deadline. For example, tv_sec 2 and
// tv_nsec 500000000 give 2500.
long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// What is sent: the authentication and three method calls, little-endian.
struct Out {
  unsigned char data[1024];
  size_t size = 0;
  // Alignment counts from `base`, not from the buffer's start, because the authentication text
  // comes before the first message.
  size_t base = 0;  // where the message being written starts: its alignment's origin

  // Writes without a bounds check: everything sent in one Out must fit in data's 1024 bytes.
  void Byte(unsigned value) { data[size++] = static_cast<unsigned char>(value); }
  void Bytes(const char* text, size_t n) {
    std::memcpy(data + size, text, n);
    size += n;
  }
  // Pads with zeros relative to `base`. For example, 13 bytes into a message, Align(8) adds 3
  // zeros to reach 16.
  void Align(size_t n) {
    while ((size - base) % n) Byte(0);
  }
  // Stores little-endian, matching the 'l' byte each message starts with.
  void U32At(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<unsigned char>(value >> (8 * i));
  }
  void U32(uint32_t value) {
    Align(4);
    size += 4;
    U32At(size - 4, value);
  }
  // A string's length excludes its NUL, but the NUL is still sent.
  void String(const char* text) {
    U32(static_cast<uint32_t>(std::strlen(text)));
    Bytes(text, std::strlen(text) + 1);
  }
  // A signature has a one-byte length and no alignment.
  void Signature(const char* text) {
    Byte(static_cast<unsigned>(std::strlen(text)));
    Bytes(text, std::strlen(text) + 1);
  }
  // Each header field starts 8-aligned with its code and a one-type signature, then its value. For
  // example, member "Hello" is 4 bytes (code, 1, 's', NUL), then length 5 at a 4-aligned offset,
  // then "Hello" and its NUL.
  void Field(uint8_t code, const char* type, const char* value) {
    Align(8);
    Byte(code);
    Signature(type);
    if (*type == 'g')
      Signature(value);
    else
      String(value);
  }

  // A method call whose body is the strings `first` and `second`, if given.
  void Call(uint32_t serial, uint8_t flags, const char* destination, const char* path, const char* interface,
            const char* member, const char* first = nullptr, const char* second = nullptr) {
    // Byte 0 is the endianness, then the type and flags, then protocol version 1. The body length
    // goes at offset 4, the serial at 8, and the fields length at 12.
    size_t start = base = size;
    Byte('l');
    Byte(kMethodCall);
    Byte(flags);
    Byte(1);
    // Placeholder, patched once the body is written.
    U32(0);  // body length
    U32(serial);
    // Placeholder: the fields length is patched after the fields are written. It excludes the
    // padding that follows them.
    U32(0);  // header fields length
    size_t fields = size;
    Field(kFieldPath, "o", path);
    Field(kFieldInterface, "s", interface);
    Field(kFieldMember, "s", member);
    Field(kFieldDestination, "s", destination);
    // The signature field is sent only when there is a body: "s" for one string, "ss" for two.
    if (first) Field(kFieldSignature, "g", second ? "ss" : "s");
    U32At(start + 12, static_cast<uint32_t>(size - fields));
    // The body must start 8-aligned after the header fields.
    Align(8);
    size_t body = size;
    if (first) String(first);
    if (second) String(second);
    U32At(start + 4, static_cast<uint32_t>(size - body));
  }
};

// The bytes 01 00 00 00 read as 1 little-endian and as 0x01000000 big-endian.
uint32_t ReadU32(const unsigned char* at, bool big_endian) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (big_endian ? 8 * (3 - i) : 8 * i);
  return value;
}

// Rounds up to a multiple of n: Aligned(13, 8) is 16, and Aligned(16, 8) stays 16.
size_t Aligned(size_t at, size_t n) { return (at + n - 1) / n * n; }

enum class Taken { Incomplete, Message, Broken };

// Looks at the message at the front of `in`: its length, kind, the call it
// answers and, for a boolean Get reply, the value.
Taken Peek(const unsigned char* in, size_t have, size_t& length, uint8_t& type, uint32_t& reply_serial,
           int& boolean) {
  // Every message has a fixed 16-byte start that carries both lengths.
  if (have < 16) return Taken::Incomplete;
  bool big = in[0] == 'B';
  if (!big && in[0] != 'l') return Taken::Broken;
  uint32_t body_length = ReadU32(in + 4, big), fields_length = ReadU32(in + 12, big);
  // Lengths above 64 KiB are refused before any sum is taken from them.
  if (body_length > 65536 || fields_length > 65536) return Taken::Broken;
  // The body starts at the first 8-aligned offset after the fields. For example, a fields length
  // of 109 puts the body at Aligned(125, 8) = 128.
  size_t body = Aligned(16 + fields_length, 8);
  length = body + body_length;
  if (have < length) return Taken::Incomplete;
  type = in[1];
  reply_serial = 0;
  size_t at = 16, end = 16 + fields_length;
  while (at < end) {
    at = Aligned(at, 8);
    // Each field's signature must have length 1, which puts its one type code at at+2 and its NUL
    // at at+3.
    if (at + 4 > end || in[at + 1] != 1) return Taken::Broken;
    uint8_t code = in[at];
    char kind = static_cast<char>(in[at + 2]);
    at += 4;
    if (kind == 'g') {
      if (at >= end) return Taken::Broken;
      // A signature value is skipped as its length byte, its characters and a NUL.
      at += 1 + static_cast<size_t>(in[at]) + 1;
      continue;
    }
    if (kind != 'u' && kind != 's' && kind != 'o') return Taken::Broken;
    // Both kinds of value start with a 4-aligned u32. For a 'u' that u32 is the value itself; for
    // 's' and 'o' it is the length of the text that follows.
    at = Aligned(at, 4);
    if (at + 4 > end) return Taken::Broken;
    uint32_t value = ReadU32(in + at, big);
    if (kind == 'u' && code == kFieldReplySerial) reply_serial = value;
    at += kind == 'u' ? 4 : 4 + static_cast<size_t>(value) + 1;
  }
  // A Get reply is a variant: signature "b", then the boolean.
  boolean = -1;
  // The variant's signature is length 1, 'b', then NUL. Its value is the u32 at body+4, after
  // padding to 4.
  if (body_length >= 8 && in[body] == 1 && in[body + 1] == 'b') boolean = ReadU32(in + body + 4, big) != 0;
  return Taken::Message;
}

// Connects to the first unix address of the list that answers.
int Connect(const char* addresses) {
  char entry[512];
  for (const char* at = addresses; *at;) {
    // The address list is split at ';'. Entries of 512 bytes or more are skipped.
    size_t length = std::strcspn(at, ";");
    if (length < sizeof entry) {
      std::memcpy(entry, at, length);
      entry[length] = '\0';
      sockaddr_un where{};
      where.sun_family = AF_UNIX;
      size_t used = 0;
      bool abstract = false;
      // Only the "unix:" transport is tried, and only its first path= or abstract= pair. Other
      // keys are passed over.
      if (std::strncmp(entry, "unix:", 5) == 0) {
        for (char* pair = std::strtok(entry + 5, ","); pair; pair = std::strtok(nullptr, ",")) {
          bool is_path = std::strncmp(pair, "path=", 5) == 0;
          abstract = std::strncmp(pair, "abstract=", 9) == 0;
          if (!is_path && !abstract) continue;
          // An abstract name begins with a NUL byte. sun_path is zero-initialised, so starting at
          // 1 leaves that NUL in place.
          used = abstract ? 1 : 0;
          for (const char* c = pair + (abstract ? 9 : 5); *c && used + 1 < sizeof where.sun_path; ++c) {
            // %XX escapes are decoded to one byte.
            if (*c == '%' && c[1] && c[2]) {
              char hex[3] = {c[1], c[2], '\0'};
              where.sun_path[used++] = static_cast<char>(std::strtol(hex, nullptr, 16));
              c += 2;
            } else {
              where.sun_path[used++] = *c;
            }
          }
          break;
        }
      }
      // Tried only if a name of at least one byte was read.
      if (used > (abstract ? 1u : 0u)) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A path counts its trailing NUL; an abstract name counts exactly its bytes. For example,
        // "/tmp/b" gives offset + 7, and abstract "x" (used 2) gives offset + 2.
        socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + used + (abstract ? 0 : 1));
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&where), size) == 0) {
          // The connect itself blocks. Only the reads and writes after it are non-blocking.
          fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
          return fd;
        }
        if (fd >= 0) close(fd);
      }
    }
    at += length;
    if (*at == ';') ++at;
  }
  return -1;
}

}  // namespace

ReaderQuestion::~ReaderQuestion() {
  if (fd_ >= 0) close(fd_);
}

bool ReaderQuestion::Ask(const char* address) {
  // A null or empty address fails at once, with no connection tried.
  if (!address || !*address) {
    why_ = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  fd_ = Connect(address);
  if (fd_ < 0) {
    why_ = "the session bus cannot be reached";
    return false;
  }
  // Authentication and Hello (which the bus wants first) go in one write,
  // as the protocol allows, and the two questions right after.
  Out out;
  char uid[16];
  // EXTERNAL carries the uid as hex of its decimal ASCII digits. For example, uid 1000 is sent as
  // "31303030".
  std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
  // The NUL byte comes first, before any authentication command.
  out.Bytes("\0AUTH EXTERNAL ", 15);
  for (const char* c = uid; *c; ++c) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
    out.Bytes(hex, 2);
  }
  out.Bytes("\r\nBEGIN\r\n", 9);
  // Hello goes out as serial 1 and AddMatch as serial 2. Neither reply is waited for: both are
  // skipped when answers are read.
  out.Call(1, 0, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
  // Told when a reader is switched on later; the answer is not waited for.
  out.Call(2, 0, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
           "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
           "path='/org/a11y/bus',arg0='org.a11y.Status'");

  // A fresh socket takes this much at once; a partial write means a bus in
  // trouble, and no reader.
  ssize_t sent = send(fd_, out.data, out.size, MSG_NOSIGNAL | MSG_DONTWAIT);
  // Either a short first send or a failed question send closes the socket through Decide.
  if (sent != static_cast<ssize_t>(out.size) || !SendStatusQuestion()) {
    Decide(Answer::NotWanted, "the session bus does not take the question");
    return false;
  }
  return true;
}

bool ReaderQuestion::SendStatusQuestion() {
  Out out;
  // Each round takes two new serials, serial_ and serial_ + 1, so replies to an earlier round no
  // longer match.
  serial_ += 2;
  out.Call(serial_, kNoAutoStart, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
           "org.a11y.Status", "IsEnabled");
  out.Call(serial_ + 1, kNoAutoStart, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
           "org.a11y.Status", "ScreenReaderEnabled");
  // Counts and the result restart with each round, including a round asked again after a change.
  answered_ = 0;
  wanted_ = false;
  return send(fd_, out.data, out.size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(out.size);
}

// Records why, closes the socket and returns `answer`. After this, Read only returns from wanted_,
// without touching a socket.
ReaderQuestion::Answer ReaderQuestion::Decide(Answer answer, const char* why) {
  why_ = why;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return answer;
}

ReaderQuestion::Answer ReaderQuestion::Read() {
  if (fd_ < 0) return wanted_ ? Answer::Wanted : Answer::NotWanted;
  for (;;) {
    // A full buffer with no complete message means the reply can never be parsed, so the question
    // is given up.
    if (have_ == sizeof in_) return Decide(Answer::NotWanted, "the session bus says too much");
    ssize_t n = recv(fd_, in_ + have_, sizeof in_ - have_, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means the socket is drained for now. Parsing then goes on with whatever has arrived.
    if (n < 0 && errno == EAGAIN) break;
    // A zero read is the bus closing the connection.
    if (n <= 0) return Decide(Answer::NotWanted, "the session bus hung up");
    have_ += static_cast<size_t>(n);
  }
  if (!authenticated_) {
    const void* end = std::memchr(in_, '\n', have_);
    if (!end) return Answer::Pending;
    // The bus's first line must be "OK " and a GUID. Only after it do binary messages follow.
    if (have_ < 3 || std::memcmp(in_, "OK ", 3) != 0) return Decide(Answer::NotWanted, "the session bus refused us");
    // Drops the OK line, including its "\n", so the first message starts at in_[0].
    size_t line = static_cast<size_t>(static_cast<const unsigned char*>(end) - in_) + 1;
    std::memmove(in_, in_ + line, have_ - line);
    have_ -= line;
    authenticated_ = true;
  }
  for (;;) {
    size_t length = 0;
    uint8_t type = 0;
    uint32_t reply_serial = 0;
    int value = -1;
    Taken taken = Peek(in_, have_, length, type, reply_serial, value);
    if (taken == Taken::Broken) return Decide(Answer::NotWanted, "the session bus sent what cannot be read");
    if (taken == Taken::Incomplete) break;
    // The message is removed from the buffer before it is acted on, so `continue` and the checks
    // below never see it again.
    std::memmove(in_, in_ + length, have_ - length);
    have_ -= length;
    // The status changed after it was answered: asked again (the signal
    // itself may say only what was switched off).
    if (type == kSignal && answered_ == 2) {
      if (!SendStatusQuestion()) return Decide(Answer::NotWanted, "the session bus does not take the question");
      continue;
    }
    // Skips anything not answering this round, such as the replies to Hello and AddMatch.
    if (reply_serial != serial_ && reply_serial != serial_ + 1) continue;
    // With auto-start off, an error reply means no service answers as org.a11y.Bus.
    if (type == kError) return Decide(Answer::NotWanted, "no accessibility bus launcher is running");
    if (type != kMethodReturn || value < 0)
      return Decide(Answer::NotWanted, "the accessibility bus gave an answer that cannot be read");
    // Either property being true is enough for Wanted.
    wanted_ = wanted_ || value == 1;
    ++answered_;
  }
  // Until both replies of this round are in, the answer is Pending.
  if (answered_ < 2) return Answer::Pending;
  if (wanted_) return Decide(Answer::Wanted, "");
  // The socket stays open for a later change.
  why_ = "no screen reader asks for it";
  return Answer::NotWanted;
}

ReaderProbe ProbeReader(const char* address, int timeout_ms) {
  ReaderProbe result;
  ReaderQuestion question;
  if (!question.Ask(address)) {
    result.why = question.Why();
    return result;
  }
  // One deadline covers the whole exchange. Each poll waits only for the time left, so repeated
  // wakeups cannot stretch it.
  long long deadline = NowMs() + timeout_ms;
  ReaderQuestion::Answer answer;
  while ((answer = question.Read()) == ReaderQuestion::Answer::Pending) {
    long long left = deadline - NowMs();
    pollfd entry{question.Descriptor(), POLLIN, 0};
    // An interrupted poll is retried while time is left. Running out of time, or any other poll
    // failure, ends with "does not answer".
    if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) < 0) {
      if (errno == EINTR && left > 0) continue;
      result.why = "the session bus does not answer";
      return result;
    }
  }
  // Wanted only if both replies came and at least one was true. In every other case, why comes
  // from the question.
  result.wanted = answer == ReaderQuestion::Answer::Wanted;
  result.why = question.Why();
  return result;
}

}  // namespace lvrd::gui
