#include "platform/hosts/host_table.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/hosts/answers/answers_host.h"
#include "platform/hosts/console/console_host.h"
#include "platform/hosts/gui/gui_loader.h"
#include "platform/hosts/tty/tty_factory.h"

namespace lvrd {
namespace {

bool Given(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool AnswerFileGiven() { return Given("LVRD_ANSWERS"); }
bool DisplayGiven() { return Given("DISPLAY"); }
bool FullTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }
// A terminal the full screen cannot drive (TERM unset, dumb or unknown), or
// one the user answers at while the output goes to a pipe or a file
// (`lvrd_install | tee log`), still takes plain lines.
bool AnswersTyped() { return isatty(STDIN_FILENO); }

}  // namespace

std::vector<HostEntry> AllHosts() {
  return {
      {"answers", &AnswersHost::Create, &AnswerFileGiven, false},
      {"gui", &CreateGuiHost, &DisplayGiven, true},
      {"tty", &CreateTtyHost, &FullTerminal, true, "terminal (tty)"},
      {"console", &console::ConsoleHost::Create, &AnswersTyped, false},
  };
}

}  // namespace lvrd
