#include "platform/hosts/console/console_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/text/cell_width.h"
#include "platform/text/terminal_locale.h"
#include "platform/text/utf8.h"

namespace lvrd::console {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converts what can be converted; a character the other side lacks becomes
// one '?', bytes that do not decode one '?' each, and `lossless` false.
std::string Convert(iconv_t converter, std::string_view in, bool from_utf8, bool* lossless = nullptr) {
  std::string out;
  char buffer[256];
  char* source = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* target = buffer;
    size_t room = sizeof buffer;
    size_t result = iconv(converter, &source, &left, &target, &room);
    out.append(buffer, static_cast<size_t>(target - buffer));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      size_t skip = 1;
      if (from_utf8) {
        std::string_view rest(source, left);
        size_t length = text::Utf8SequenceLength(rest, 0);
        skip = length ? length : 1;
      }
      out += '?';
      if (lossless) *lossless = false;
      source += skip;
      left -= std::min(skip, left);
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* target = buffer;
  size_t room = sizeof buffer;
  iconv(converter, nullptr, nullptr, &target, &room);
  out.append(buffer, static_cast<size_t>(target - buffer));
  return out;
}

}  // namespace

ConsoleIo::ConsoleIo(int input, int output, const std::string& codeset)
    : input_(input), output_(output), input_is_terminal_(isatty(input) == 1), codeset_(codeset) {
  if (text::CodesetIsUtf8(codeset)) return;
  to_terminal_ = iconv_open(codeset.c_str(), "UTF-8");
  from_terminal_ = iconv_open("UTF-8", codeset.c_str());
}

ConsoleIo::~ConsoleIo() {
  if (to_terminal_ != kNoConverter) iconv_close(to_terminal_);
  if (from_terminal_ != kNoConverter) iconv_close(from_terminal_);
}

std::string ConsoleIo::Encode(std::string_view utf8) const {
  // Nothing but text reaches the screen reader: controls (C0, DEL, C1) and
  // undecodable bytes become '?'.
  std::string clean;
  for (char32_t c : text::DecodeUtf8(utf8)) {
    if (c == U'\n') {
      clean += '\n';
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD) {
      clean += '?';
    } else {
      text::AppendUtf8(text::ShownAs(c), clean);
    }
  }
  return to_terminal_ == kNoConverter ? clean : Convert(to_terminal_, clean, true);
}

bool ConsoleIo::Decode(std::string_view bytes, std::string& utf8) const {
  bool lossless = true;
  std::string converted =
      from_terminal_ == kNoConverter ? std::string(bytes) : Convert(from_terminal_, bytes, false, &lossless);
  // Bytes that are no character would reach the program as a different
  // text, so the caller refuses the line; controls are kept for the caller
  // to refuse, never dropped unseen.
  utf8.clear();
  for (size_t i = 0; i < converted.size();) {
    size_t length = text::Utf8SequenceLength(converted, i);
    if (length == 0) {
      lossless = false;
      utf8 += '?';
      ++i;
      continue;
    }
    utf8.append(converted, i, length);
    i += length;
  }
  return lossless;
}

void ConsoleIo::Write(std::string_view utf8) {
  std::string bytes = Encode(utf8);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = write(output_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a terminal gone is noticed on the next read
    data += written;
    left -= static_cast<size_t>(written);
  }
}

int ConsoleIo::Columns() const {
  struct winsize size = {};
  if (ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  int from_environment = columns ? std::atoi(columns) : 0;
  return from_environment >= 20 ? from_environment : 80;
}

bool ConsoleIo::WaitForInput() {
  // The signals are let in only while waiting, so that one sent just before
  // the wait ends it too instead of being noticed only after the next line.
  signals_.Block();
  bool ready = false;
  if (!signals_.Pending()) {
    struct pollfd wanted = {input_, POLLIN, 0};
    ready = ppoll(&wanted, 1, nullptr, signals_.WaitMask()) >= 0 || errno != EINTR;
  }
  signals_.Unblock();
  return ready && !signals_.Pending();
}

ConsoleIo::Read ConsoleIo::ReadLine(std::string& utf8) {
  std::string line;
  for (;;) {
    size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      if (!dropping_) line.append(pending_, 0, newline);
      pending_.erase(0, newline + 1);
      // The end of a line refused already: the next line is this call's.
      if (dropping_) {
        dropping_ = false;
        continue;
      }
      break;
    }
    // An over-long line is refused at once and what follows of it dropped,
    // each kMaxLine bytes of it one more refusal: input that never breaks
    // its line still gives answers that count toward the host's bounds.
    if (dropping_) {
      dropped_ += pending_.size();
      pending_.clear();
      if (dropped_ > kMaxLine) {
        dropped_ = 0;
        return Read::kTooLong;
      }
    } else {
      line += pending_;
      pending_.clear();
      if (line.size() > kMaxLine) {
        dropping_ = true;
        dropped_ = 0;
        return Read::kTooLong;
      }
    }
    if (!WaitForInput()) return Read::kInterrupted;
    char buffer[1024];
    ssize_t got = read(input_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return Read::kInterrupted;
    if (got <= 0) {
      // End of input: a last line without its line break still counts.
      if (!line.empty()) break;
      return Read::kEnd;
    }
    pending_.append(buffer, static_cast<size_t>(got));
  }
  if (line.size() > kMaxLine) return Read::kTooLong;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Decode(line, utf8) ? Read::kLine : Read::kNotText;
}

}  // namespace lvrd::console
