// The answer-file parser: any bytes give answers or one error with a line
// number inside the file, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/hosts/answers/answer_file.h"
#include "res/installer_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  static const lvrd::AnswerDialogs dialogs = lvrd::AnswerDialogs::FromResources(res::InstallerResources());
  lvrd::ParsedAnswers parsed = lvrd::ParseAnswerFile(content, dialogs);
  size_t lines = 1;
  for (char c : content) lines += c == '\n';
  if (parsed.error && (parsed.error->line_number < 1 || size_t(parsed.error->line_number) > lines))
    std::abort();
  for (const lvrd::Answer& answer : parsed.answers) {
    if (!dialogs.Has(answer.idd)) std::abort();
    if (answer.text && !dialogs.TakesText(answer.idd)) std::abort();
    if (answer.system_command > 0xFFFF) std::abort();
  }
  return 0;
}
