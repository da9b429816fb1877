#include "platform/hosts/answers/answers_host.h"

#include <cerrno>
#include <cstring>
#include <cstdio>

#include "platform/framework/dialog_window.h"
#include "platform/text/cp932.h"

namespace lvrd {

AnswersHost::AnswersHost(std::string path, std::vector<Answer> answers)
    : path_(std::move(path)), answers_(std::move(answers)) {}

std::unique_ptr<Host> AnswersHost::Create(HostStartError& error) {
  const char* variable = std::getenv("LVRD_ANSWERS");
  std::string path = variable ? variable : "";
  if (path.empty()) {
    error = {"LVRD_UI=answers needs LVRD_ANSWERS=FILE", 2};
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = {"cannot read the answer file " + path + ": " + std::strerror(errno), 66};
    return nullptr;
  }
  std::string content;
  char buffer[65536];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) content.append(buffer, n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = {"cannot read the answer file " + path + ": " + std::strerror(errno), 66};
    return nullptr;
  }
  ParsedAnswers parsed = ParseAnswerFile(content);
  if (parsed.error) {
    error = {path + ":" + std::to_string(parsed.error->line_number) + ": " + parsed.error->message, 64};
    return nullptr;
  }
  return std::make_unique<AnswersHost>(path, std::move(parsed.answers));
}

namespace {
DeviceContext no_surface;
}

void AnswersHost::RunModal(DialogWindow& window) {
  window.Paint(no_surface);
  while (!window.HasEnded()) {
    if (next_ >= answers_.size()) {
      int line = answers_.empty() ? 1 : answers_.back().line_number + 1;
      std::fprintf(stderr,
                   "lvrd_install: %s:%d: dialog %d was shown after the last answer "
                   "(expected: no more dialogs, shown: %d)\n",
                   path_.c_str(), line, window.Id(), window.Id());
      throw RunAborted{65};
    }
    const Answer& answer = answers_[next_];
    if (answer.idd != window.Id()) {
      std::fprintf(stderr, "lvrd_install: %s:%d: expected dialog %d, but dialog %d was shown\n",
                   path_.c_str(), answer.line_number, answer.idd, window.Id());
      throw RunAborted{65};
    }
    ++next_;
    Apply(window, answer);
  }
}

void AnswersHost::Apply(DialogWindow& window, const Answer& answer) {
  if (answer.text) window.TypeText(1000, text::Utf8ToCp932(*answer.text));
  switch (answer.action) {
    case AnswerAction::Ok:
      window.PushButton(window.FirstButtonId());
      break;
    case AnswerAction::Cancel:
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
      if (!window.HasEnded()) window.Paint(no_surface);
      break;
  }
}

void AnswersHost::RunEnded(int& status) {
  // After a mismatch the rest of the file was never meant for what is shown.
  if (next_ < answers_.size() && status != 65)
    std::fprintf(stderr, "lvrd_install: warning: %s: %zu answer line(s) left unused, from line %d\n",
                 path_.c_str(), answers_.size() - next_, answers_[next_].line_number);
}

}  // namespace lvrd
