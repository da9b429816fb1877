#include "platform/hosts/host_table.h"

#include "platform/hosts/answers/answers_host.h"
#include "platform/hosts/console/console_host.h"
#include "platform/hosts/gui/gui_loader.h"
#include "platform/hosts/tty/tty_factory.h"

namespace lvrd {

std::vector<HostEntry> AllHosts() {
  return {
      {"answers", &AnswersHost::Create},
      {"gui", &CreateGuiHost},
      {"tty", &CreateTtyHost},
      {"console", &console::ConsoleHost::Create},
  };
}

}  // namespace lvrd
