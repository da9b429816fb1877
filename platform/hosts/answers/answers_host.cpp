/*
 * Replays a checked answer file against each modal dialog, with no display. Create reads the file
 * named by LVRD_ANSWERS (at most kMaxAnswerFileBytes) and parses it against the dialogs the
 * resources declare; an unreadable file becomes a start error with status 66, an oversized or
 * malformed one status 64. RunModal then consumes answers_ in order through next_, which persists
 * across every dialog of the run. Each answer must name the dialog shown, or Mismatch throws a
 * RunAborted with status 65. RunEnded warns about lines left unused when the run ended with status
 * 0 or 1.
 */
#include "platform/hosts/answers/answers_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/text/cp932.h"
#include "platform/window/dialog_window.h"

namespace lvrd {

namespace {

// Reads at most `limit` bytes of `path` into `content`; 1 when the file is
// larger, 0 when read, -1 (errno set) when it cannot be read. Reads in
// pieces, so no kind of file makes it allocate more than the limit.
int ReadAtMost(const std::string& path, size_t limit, std::string& content) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    // An interrupted read is retried, keeping what content holds so far.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, so it is saved and restored for the caller's strerror.
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    if (got == 0) break;
    // Checked before appending, so content never exceeds limit: a file of exactly 1 MiB returns 0,
    // one byte more returns 1.
    if (content.size() + static_cast<size_t>(got) > limit) {
      close(fd);
      return 1;
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return 0;
}

}  // namespace

AnswersHost::AnswersHost(std::string path, std::vector<Answer> answers)
    : path_(std::move(path)), answers_(std::move(answers)) {}

std::unique_ptr<Host> AnswersHost::Create(const ResourceModule& resources, HostStartError& error) {
  const char* variable = std::getenv("LVRD_ANSWERS");
  std::string path = variable ? variable : "";
  if (path.empty()) {
    error = {"the answers host needs an answer file (--answers=FILE or LVRD_ANSWERS=FILE)", 2};
    return nullptr;
  }
  std::string content;
  int read = ReadAtMost(path, kMaxAnswerFileBytes, content);
  if (read < 0) {
    std::string why = std::strerror(errno);
    error = {"cannot read the answer file " + path + ": " + why, 66, "answers_unreadable", {{"message", why}}};
    return nullptr;
  }
  if (read > 0) {
    error = {path + ": the answer file is larger than 1 MiB", 64, "answers_malformed",
             {{"message", std::string("larger than 1 MiB")}}};
    return nullptr;
  }
  ParsedAnswers parsed = ParseAnswerFile(content, AnswerDialogs::FromResources(resources));
  if (parsed.error) {
    error = {path + ":" + std::to_string(parsed.error->line_number) + ": " + parsed.error->message, 64,
             "answers_malformed",
             {{"line", static_cast<long long>(parsed.error->line_number)}, {"message", parsed.error->message}}};
    return nullptr;
  }
  return std::make_unique<AnswersHost>(path, std::move(parsed.answers));
}

namespace {
// One DeviceContext shared by every Paint call this host makes.
DeviceContext no_surface;
}

void AnswersHost::RunModal(DialogWindow& window) {
  // The dialog is painted once when it opens, before any answer is applied.
  window.Paint(no_surface);
  while (!window.HasEnded()) {
    // A pending signal is taken between answers and ends the run with SignalEnd.
    if (int signal_number = signals_.Take()) throw SignalEnd(signal_number);
    // Mismatch never returns, so the indexing below only runs with next_ in range and the idd
    // matching.
    if (next_ >= answers_.size() || answers_[next_].idd != window.Id()) Mismatch(window);
    const Answer& answer = answers_[next_];
    // Advanced before Apply, so if an action opens another dialog and RunModal is entered again,
    // that dialog is matched against the following line.
    ++next_;
    Apply(window, answer);
  }
}

// Ends the run: the next answer is not for the dialog shown. Says which line
// expected what, and what the dialog shown says, so that a stop the machine
// caused (not Japanese, no space) reads as such.
void AnswersHost::Mismatch(const DialogWindow& window) {
  bool after_last = next_ >= answers_.size();
  int line = after_last ? (answers_.empty() ? 1 : answers_.back().line_number + 1) : answers_[next_].line_number;
  std::string caption = window.CaptionUtf8();
  const ControlState* edit = window.EditBox();
  std::string text = edit ? window.ControlTextUtf8(edit->control->id) : std::string();
  std::string shown = std::to_string(window.Id()) + " " + caption + (text.empty() ? "" : " " + text);

  // The message is left empty here and filled in by the branch that fits.
  RunAborted aborted{65, "answers_mismatch", {{"line", static_cast<long long>(line)}}, ""};
  if (after_last) {
    // A null "expected" field records that no further dialog was expected.
    aborted.fields.push_back({"expected", nullptr});
    aborted.message = path_ + ":" + std::to_string(line) + ": dialog " + std::to_string(window.Id()) +
                      " was shown after the last answer (expected: no more dialogs, shown: " + shown + ")";
  } else {
    aborted.fields.push_back({"expected", static_cast<long long>(answers_[next_].idd)});
    aborted.message = path_ + ":" + std::to_string(line) + ": expected dialog " +
                      std::to_string(answers_[next_].idd) + ", but dialog " + std::to_string(window.Id()) +
                      " was shown: " + shown;
  }
  aborted.fields.push_back({"shown", static_cast<long long>(window.Id())});
  aborted.fields.push_back({"caption", caption});
  if (edit) aborted.fields.push_back({"text", text});
  throw aborted;
}

void AnswersHost::Apply(DialogWindow& window, const Answer& answer) {
  // The text is typed only when the dialog has a single-line edit box, after conversion from UTF-8
  // to CP932; otherwise it is ignored.
  if (answer.text) {
    if (const ControlState* edit = window.LineEditBox())
      window.TypeText(edit->control->id, text::Utf8ToCp932(*answer.text));
  }
  switch (answer.action) {
    case AnswerAction::Ok:
      window.PushButton(window.FirstButtonId());
      break;
    case AnswerAction::Cancel:
      // Cancel pushes the second button when its id is non-zero, and presses Escape when there is
      // none.
      if (int second = window.SecondButtonId())
        window.PushButton(second);
      else
        window.PressEscape();
      break;
    case AnswerAction::Escape:
      window.PressEscape();
      break;
    case AnswerAction::Close:
      window.PressCloseBox();
      break;
    case AnswerAction::SystemCommand:
      window.ChooseSystemCommand(answer.system_command);
      // A system command can leave the dialog open, so it is painted again as when it opened.
      if (!window.HasEnded()) window.Paint(no_surface);
      break;
  }
}

// Only prints a warning; status is left unchanged.
void AnswersHost::RunEnded(int& status) {
  // Only a run that ended on its own leaves lines that were meant for it.
  if (next_ < answers_.size() && (status == 0 || status == 1))
    std::fprintf(stderr, "lvrd_install: warning: %s: %zu answer line(s) left unused, from line %d\n",
                 path_.c_str(), answers_.size() - next_, answers_[next_].line_number);
}

}  // namespace lvrd
