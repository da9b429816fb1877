/*
 * Turns command lines into argument words, and the outcome of a command into text for a person.
 * SplitCommandLine walks the line byte by byte with two flags, one for being inside a word and one
 * for being inside quotes. ErrorName and SignalName look values up in fixed tables through one
 * linear search, and DescribeResult builds its line from them and from the C library's strerror
 * text.
 */
#include "platform/system/command_interpreter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace lvrd {

// Example: `cp "a b" ""` gives cp, `a b` and an empty word; `a"b c"d` gives the single word `ab
// cd`; a line of only blanks gives no words.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // The quote itself is dropped but still starts a word, so `""` yields an empty string rather
      // than nothing.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is cleared before the next word is
      // built in it.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no blank after it, so it is flushed here; an unclosed quote also ends up
  // here.
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Our own tables: the C library's name lookups are newer than the oldest
// systems the media runs on. Where two names share a value, the first is
// the one given.
#define LVRD_NAMED(value) {value, #value}
namespace {
struct Named {
  int value;
  const char* name;
};
constexpr Named kErrors[] = {
    LVRD_NAMED(EPERM), LVRD_NAMED(ENOENT), LVRD_NAMED(ESRCH), LVRD_NAMED(EINTR), LVRD_NAMED(EIO),
    LVRD_NAMED(ENXIO), LVRD_NAMED(E2BIG), LVRD_NAMED(ENOEXEC), LVRD_NAMED(EBADF), LVRD_NAMED(ECHILD),
    LVRD_NAMED(EAGAIN), LVRD_NAMED(ENOMEM), LVRD_NAMED(EACCES), LVRD_NAMED(EFAULT), LVRD_NAMED(ENOTBLK),
    LVRD_NAMED(EBUSY), LVRD_NAMED(EEXIST), LVRD_NAMED(EXDEV), LVRD_NAMED(ENODEV), LVRD_NAMED(ENOTDIR),
    LVRD_NAMED(EISDIR), LVRD_NAMED(EINVAL), LVRD_NAMED(ENFILE), LVRD_NAMED(EMFILE), LVRD_NAMED(ENOTTY),
    LVRD_NAMED(ETXTBSY), LVRD_NAMED(EFBIG), LVRD_NAMED(ENOSPC), LVRD_NAMED(ESPIPE), LVRD_NAMED(EROFS),
    LVRD_NAMED(EMLINK), LVRD_NAMED(EPIPE), LVRD_NAMED(EDOM), LVRD_NAMED(ERANGE), LVRD_NAMED(EDEADLK),
    LVRD_NAMED(ENAMETOOLONG), LVRD_NAMED(ENOLCK), LVRD_NAMED(ENOSYS), LVRD_NAMED(ENOTEMPTY),
    LVRD_NAMED(ELOOP), LVRD_NAMED(ENOMSG), LVRD_NAMED(EIDRM), LVRD_NAMED(ECHRNG), LVRD_NAMED(EL2NSYNC),
    LVRD_NAMED(EL3HLT), LVRD_NAMED(EL3RST), LVRD_NAMED(ELNRNG), LVRD_NAMED(EUNATCH), LVRD_NAMED(ENOCSI),
    LVRD_NAMED(EL2HLT), LVRD_NAMED(EBADE), LVRD_NAMED(EBADR), LVRD_NAMED(EXFULL), LVRD_NAMED(ENOANO),
    LVRD_NAMED(EBADRQC), LVRD_NAMED(EBADSLT), LVRD_NAMED(EBFONT), LVRD_NAMED(ENOSTR), LVRD_NAMED(ENODATA),
    LVRD_NAMED(ETIME), LVRD_NAMED(ENOSR), LVRD_NAMED(ENONET), LVRD_NAMED(ENOPKG), LVRD_NAMED(EREMOTE),
    LVRD_NAMED(ENOLINK), LVRD_NAMED(EADV), LVRD_NAMED(ESRMNT), LVRD_NAMED(ECOMM), LVRD_NAMED(EPROTO),
    LVRD_NAMED(EMULTIHOP), LVRD_NAMED(EDOTDOT), LVRD_NAMED(EBADMSG), LVRD_NAMED(EOVERFLOW),
    LVRD_NAMED(ENOTUNIQ), LVRD_NAMED(EBADFD), LVRD_NAMED(EREMCHG), LVRD_NAMED(ELIBACC), LVRD_NAMED(ELIBBAD),
    LVRD_NAMED(ELIBSCN), LVRD_NAMED(ELIBMAX), LVRD_NAMED(ELIBEXEC), LVRD_NAMED(EILSEQ), LVRD_NAMED(ERESTART),
    LVRD_NAMED(ESTRPIPE), LVRD_NAMED(EUSERS), LVRD_NAMED(ENOTSOCK), LVRD_NAMED(EDESTADDRREQ),
    LVRD_NAMED(EMSGSIZE), LVRD_NAMED(EPROTOTYPE), LVRD_NAMED(ENOPROTOOPT), LVRD_NAMED(EPROTONOSUPPORT),
    LVRD_NAMED(ESOCKTNOSUPPORT), LVRD_NAMED(EOPNOTSUPP), LVRD_NAMED(EPFNOSUPPORT), LVRD_NAMED(EAFNOSUPPORT),
    LVRD_NAMED(EADDRINUSE), LVRD_NAMED(EADDRNOTAVAIL), LVRD_NAMED(ENETDOWN), LVRD_NAMED(ENETUNREACH),
    LVRD_NAMED(ENETRESET), LVRD_NAMED(ECONNABORTED), LVRD_NAMED(ECONNRESET), LVRD_NAMED(ENOBUFS),
    LVRD_NAMED(EISCONN), LVRD_NAMED(ENOTCONN), LVRD_NAMED(ESHUTDOWN), LVRD_NAMED(ETOOMANYREFS),
    LVRD_NAMED(ETIMEDOUT), LVRD_NAMED(ECONNREFUSED), LVRD_NAMED(EHOSTDOWN), LVRD_NAMED(EHOSTUNREACH),
    LVRD_NAMED(EALREADY), LVRD_NAMED(EINPROGRESS), LVRD_NAMED(ESTALE), LVRD_NAMED(EUCLEAN),
    LVRD_NAMED(ENOTNAM), LVRD_NAMED(ENAVAIL), LVRD_NAMED(EISNAM), LVRD_NAMED(EREMOTEIO), LVRD_NAMED(EDQUOT),
    LVRD_NAMED(ENOMEDIUM), LVRD_NAMED(EMEDIUMTYPE), LVRD_NAMED(ECANCELED), LVRD_NAMED(ENOKEY),
    LVRD_NAMED(EKEYEXPIRED), LVRD_NAMED(EKEYREVOKED), LVRD_NAMED(EKEYREJECTED), LVRD_NAMED(EOWNERDEAD),
    LVRD_NAMED(ENOTRECOVERABLE), LVRD_NAMED(ERFKILL), LVRD_NAMED(EHWPOISON),
};
// Without the "SIG", as the shell says them.
#define LVRD_SIGNAL(name) {SIG##name, #name}
// Only the classic signals are listed, so a real-time signal number finds no name.
constexpr Named kSignals[] = {
    LVRD_SIGNAL(HUP),  LVRD_SIGNAL(INT),    LVRD_SIGNAL(QUIT), LVRD_SIGNAL(ILL),    LVRD_SIGNAL(TRAP),
    LVRD_SIGNAL(ABRT), LVRD_SIGNAL(BUS),    LVRD_SIGNAL(FPE),  LVRD_SIGNAL(KILL),   LVRD_SIGNAL(USR1),
    LVRD_SIGNAL(SEGV), LVRD_SIGNAL(USR2),   LVRD_SIGNAL(PIPE), LVRD_SIGNAL(ALRM),   LVRD_SIGNAL(TERM),
    LVRD_SIGNAL(STKFLT), LVRD_SIGNAL(CHLD), LVRD_SIGNAL(CONT), LVRD_SIGNAL(STOP),   LVRD_SIGNAL(TSTP),
    LVRD_SIGNAL(TTIN), LVRD_SIGNAL(TTOU),   LVRD_SIGNAL(URG),  LVRD_SIGNAL(XCPU),   LVRD_SIGNAL(XFSZ),
    LVRD_SIGNAL(VTALRM), LVRD_SIGNAL(PROF), LVRD_SIGNAL(WINCH), LVRD_SIGNAL(POLL),   LVRD_SIGNAL(PWR),
    LVRD_SIGNAL(SYS),
};
#undef LVRD_NAMED
#undef LVRD_SIGNAL

// Scans linearly and returns the first entry whose value matches, which is why table order decides
// between names sharing a value; null when none matches.
const char* Find(const Named* begin, const Named* end, int value) {
  for (const Named* entry = begin; entry != end; ++entry)
    if (entry->value == value) return entry->name;
  return nullptr;
}
}  // namespace

std::string ErrorName(int error) {
  // An errno missing from the table, such as 9999, comes back as the text 9999, so the result is
  // never empty.
  if (const char* name = Find(std::begin(kErrors), std::end(kErrors), error)) return name;
  return std::to_string(error);
}

const char* SignalName(int signal) { return Find(std::begin(kSignals), std::end(kSignals), signal); }

// Checks the fields in a fixed order, start_error, then killed_by, then status, so status is
// ignored once either of the first two is set; interrupted_by never appears in the text.
std::string DescribeResult(const CommandResult& result) {
  if (result.start_error != 0)
    return std::string("could not be started: ") + std::strerror(result.start_error) + " (" +
           ErrorName(result.start_error) + ")";
  // A signal with a name gets it appended: killed_by 15 gives `was killed by signal 15 (SIGTERM)`;
  // one without a table entry gives only the number.
  if (result.killed_by != 0) {
    std::string text = "was killed by signal " + std::to_string(result.killed_by);
    if (const char* name = SignalName(result.killed_by)) text += std::string(" (SIG") + name + ")";
    return text;
  }
  return "exited with status " + std::to_string(result.status);
}

}  // namespace lvrd
