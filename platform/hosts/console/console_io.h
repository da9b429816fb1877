// The console host's terminal, as lines: text out in the user's locale with
// nothing but printable characters and newlines, lines in with a length
// limit, end of input and Ctrl+C told apart.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/os/ending_signals.h"

namespace lvrd::console {

class ConsoleIo {
 public:
  // `input` and `output` are file descriptors; `codeset` is the terminal's
  // character set (see text::UseTerminalCtype).
  ConsoleIo(int input, int output, const std::string& codeset);
  ~ConsoleIo();
  ConsoleIo(const ConsoleIo&) = delete;
  ConsoleIo& operator=(const ConsoleIo&) = delete;

  // Writes UTF-8 text in the terminal's encoding. Control characters other
  // than "\n" become '?', and so does a character the encoding lacks.
  void Write(std::string_view utf8);
  // The width to wrap at: the terminal's, else COLUMNS, else 80.
  int Columns() const;

  enum class Read { kLine, kEnd, kInterrupted, kTooLong, kNotText };
  // One line without its line break, as UTF-8. kInterrupted when SIGINT
  // (Ctrl+C), SIGTERM or SIGHUP came first, also one that came before the
  // wait began; kTooLong when the line is longer than kMaxLine (its rest is
  // dropped, and each further kMaxLine bytes of it is one more kTooLong);
  // kNotText when it holds bytes that are no character of the terminal's
  // set (`utf8` then has a '?' for each). Control characters are kept.
  Read ReadLine(std::string& utf8);
  // Whether input comes from a terminal (else a pipe or a file, which
  // nobody sees typed).
  bool InputIsTerminal() const { return input_is_terminal_; }
  // The terminal's character set, as the locale names it.
  const std::string& Codeset() const { return codeset_; }
  // The signal that interrupted the last read, once; 0 when none.
  // `typed`: the terminal sent it (Ctrl+C), not a process.
  int TakeSignal(bool& typed) { return signals_.Take(typed); }
  static constexpr size_t kMaxLine = 4096;

  // What Write turns `utf8` into, for tests.
  std::string Encode(std::string_view utf8) const;

 private:
  // False when `bytes` holds something that is no character of the set.
  bool Decode(std::string_view bytes, std::string& utf8) const;

  // Waits until input can be read; false when a signal came first.
  bool WaitForInput();

  int input_, output_;
  bool input_is_terminal_;
  std::string codeset_;
  iconv_t to_terminal_ = reinterpret_cast<iconv_t>(-1);
  iconv_t from_terminal_ = reinterpret_cast<iconv_t>(-1);
  std::string pending_;  // read past the last line
  bool dropping_ = false;  // the rest of a line refused as too long
  size_t dropped_ = 0;     // of it, since the last refusal
  // Recorded for the whole life of this terminal, let in only while waiting.
  os::EndingSignals signals_;
};

}  // namespace lvrd::console
