// The question to the session bus, in the D-Bus wire format (little- or
// big-endian replies, EXTERNAL authentication, unix sockets by path or in
// the abstract namespace).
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
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace lvrd::gui {
namespace {

constexpr uint8_t kMethodCall = 1, kMethodReturn = 2, kError = 3;
constexpr uint8_t kNoAutoStart = 0x2;
constexpr uint8_t kFieldPath = 1, kFieldInterface = 2, kFieldMember = 3, kFieldReplySerial = 5,
                  kFieldDestination = 6, kFieldSignature = 8;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A method call, little-endian.
class Message {
 public:
  Message(uint32_t serial, const char* destination, const char* path, const char* interface,
          const char* member, const char* signature, uint8_t flags) {
    bytes_ = {'l', static_cast<char>(kMethodCall), static_cast<char>(flags), 1};
    U32(0);  // body length, patched in Finish
    U32(serial);
    U32(0);  // header fields length, patched below
    size_t fields_start = bytes_.size();
    Field(kFieldPath, "o", path);
    Field(kFieldInterface, "s", interface);
    Field(kFieldMember, "s", member);
    Field(kFieldDestination, "s", destination);
    if (*signature) {
      Align(8);
      bytes_ += static_cast<char>(kFieldSignature);
      Signature("g");
      Signature(signature);
    }
    Patch(12, static_cast<uint32_t>(bytes_.size() - fields_start));
    Align(8);
    body_start_ = bytes_.size();
  }

  void String(const char* text) {
    U32(static_cast<uint32_t>(std::strlen(text)));
    bytes_ += text;
    bytes_ += '\0';
  }

  const std::string& Finish() {
    Patch(4, static_cast<uint32_t>(bytes_.size() - body_start_));
    return bytes_;
  }

 private:
  void Align(size_t n) {
    while (bytes_.size() % n) bytes_ += '\0';
  }
  void U32(uint32_t value) {
    Align(4);
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void Patch(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void Signature(const char* text) {
    bytes_ += static_cast<char>(std::strlen(text));
    bytes_ += text;
    bytes_ += '\0';
  }
  void Field(uint8_t code, const char* type, const char* value) {
    Align(8);
    bytes_ += static_cast<char>(code);
    Signature(type);
    String(value);
  }

  std::string bytes_;
  size_t body_start_ = 0;
};

// One message as read: its kind, the call it answers, its body.
struct Reply {
  uint8_t type = 0;
  uint32_t reply_serial = 0;
  bool big_endian = false;
  std::string body;
};

uint32_t ReadU32(const std::string& bytes, size_t at, bool big_endian) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t byte = static_cast<uint8_t>(bytes[at + i]);
    value |= byte << (big_endian ? 8 * (3 - i) : 8 * i);
  }
  return value;
}

size_t Aligned(size_t at, size_t n) { return (at + n - 1) / n * n; }

// Takes one whole message off the front of `buffer`; false while it is not
// all there yet, or (with `broken` set) when it cannot be read.
bool TakeMessage(std::string& buffer, Reply& reply, bool& broken) {
  if (buffer.size() < 16) return false;
  bool big = buffer[0] == 'B';
  if (!big && buffer[0] != 'l') return broken = true, false;
  uint32_t body_length = ReadU32(buffer, 4, big);
  uint32_t fields_length = ReadU32(buffer, 12, big);
  if (body_length > (1u << 20) || fields_length > (1u << 16)) return broken = true, false;
  size_t body_start = Aligned(16 + fields_length, 8);
  if (buffer.size() < body_start + body_length) return false;
  reply = Reply{};
  reply.type = static_cast<uint8_t>(buffer[1]);
  reply.big_endian = big;
  size_t at = 16, end = 16 + fields_length;
  while (at < end) {
    at = Aligned(at, 8);
    if (at + 2 > end) break;
    uint8_t code = static_cast<uint8_t>(buffer[at]);
    size_t signature_length = static_cast<uint8_t>(buffer[at + 1]);
    if (signature_length != 1 || at + 4 > end) return broken = true, false;
    char type = buffer[at + 2];
    at += 4;
    if (type == 'u' || type == 's' || type == 'o') {
      at = Aligned(at, 4);
      if (at + 4 > end) return broken = true, false;
      uint32_t value = ReadU32(buffer, at, big);
      if (type == 'u') {
        if (code == kFieldReplySerial) reply.reply_serial = value;
        at += 4;
      } else {
        at += 4 + static_cast<size_t>(value) + 1;
      }
    } else if (type == 'g') {
      if (at >= end) return broken = true, false;
      at += 1 + static_cast<uint8_t>(buffer[at]) + 1;
    } else {
      return broken = true, false;
    }
  }
  reply.body = buffer.substr(body_start, body_length);
  buffer.erase(0, body_start + body_length);
  return true;
}

// A Get reply's variant holding a boolean: signature "b", then the value.
bool VariantBool(const Reply& reply, bool& value) {
  const std::string& body = reply.body;
  if (body.size() < 8 || body[0] != 1 || body[1] != 'b') return false;
  value = ReadU32(body, 4, reply.big_endian) != 0;
  return true;
}

class Connection {
 public:
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }

  // The first unix address of the list that connects.
  bool Open(const std::string& addresses, std::string& why) {
    size_t start = 0;
    while (start <= addresses.size()) {
      size_t end = addresses.find(';', start);
      if (end == std::string::npos) end = addresses.size();
      if (OpenOne(addresses.substr(start, end - start))) return true;
      start = end + 1;
    }
    why = "the session bus cannot be reached";
    return false;
  }

  bool Send(const std::string& bytes, long long deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      if (!Wait(POLLOUT, deadline)) return false;
      ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
      if (n > 0) sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Appends what arrives to `buffer`; false at the deadline or end.
  bool Receive(std::string& buffer, long long deadline) {
    if (!Wait(POLLIN, deadline)) return false;
    char chunk[4096];
    ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  }

 private:
  bool OpenOne(const std::string& address) {
    if (address.compare(0, 5, "unix:") != 0) return false;
    std::string path;
    bool abstract = false;
    size_t at = 5;
    while (at < address.size()) {
      size_t comma = address.find(',', at);
      if (comma == std::string::npos) comma = address.size();
      std::string pair = address.substr(at, comma - at);
      size_t equals = pair.find('=');
      if (equals != std::string::npos) {
        std::string key = pair.substr(0, equals);
        if (key == "path" || key == "abstract") {
          path = Unescape(pair.substr(equals + 1));
          abstract = key == "abstract";
        }
      }
      at = comma + 1;
    }
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof where.sun_path) return false;
    std::memcpy(where.sun_path + offset, path.data(), path.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                              (abstract ? 0 : 1));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0) {
      close(fd);
      return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    return true;
  }

  static std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  bool Wait(short events, long long deadline) {
    for (;;) {
      long long left = deadline - NowMs();
      if (left <= 0) return false;
      pollfd entry{fd_, events, 0};
      int n = poll(&entry, 1, static_cast<int>(left));
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return false;
    }
  }

  int fd_ = -1;
};

}  // namespace

ReaderProbe ProbeReader(const char* address, int timeout_ms) {
  ReaderProbe result;
  if (!address || !*address) {
    result.why = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return result;
  }
  long long deadline = NowMs() + timeout_ms;
  Connection bus;
  if (!bus.Open(address, result.why)) return result;

  char uid[32];
  std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
  std::string auth("\0AUTH EXTERNAL ", 15);
  for (const char* c = uid; *c; ++c) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
    auth += hex;
  }
  auth += "\r\n";
  std::string buffer;
  if (!bus.Send(auth, deadline)) return result.why = "the session bus does not answer", result;
  while (buffer.find("\r\n") == std::string::npos)
    if (!bus.Receive(buffer, deadline)) return result.why = "the session bus does not answer", result;
  if (buffer.compare(0, 3, "OK ") != 0) return result.why = "the session bus refused us", result;
  buffer.clear();

  // The bus wants Hello first; the two questions follow at once.
  std::string out = "BEGIN\r\n";
  out += Message(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", "", 0)
             .Finish();
  const char* properties[] = {"IsEnabled", "ScreenReaderEnabled"};
  for (uint32_t i = 0; i < 2; ++i) {
    Message get(2 + i, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get", "ss",
                kNoAutoStart);
    get.String("org.a11y.Status");
    get.String(properties[i]);
    out += get.Finish();
  }
  if (!bus.Send(out, deadline)) return result.why = "the session bus does not answer", result;

  int answered = 0;
  bool on = false;
  while (answered < 2) {
    Reply reply;
    bool broken = false;
    if (TakeMessage(buffer, reply, broken)) {
      if (reply.reply_serial != 2 && reply.reply_serial != 3) continue;
      if (reply.type == kError) return result.why = "no accessibility bus launcher is running", result;
      bool value = false;
      if (reply.type != kMethodReturn || !VariantBool(reply, value))
        return result.why = "the accessibility bus gave an answer that cannot be read", result;
      on = on || value;
      ++answered;
      continue;
    }
    if (broken) return result.why = "the session bus sent what cannot be read", result;
    if (!bus.Receive(buffer, deadline)) return result.why = "the accessibility bus does not answer", result;
  }
  result.wanted = on;
  if (!on) result.why = "no screen reader asks for it";
  return result;
}

}  // namespace lvrd::gui
