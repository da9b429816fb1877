// Which host shows the run's dialogs: the one named, else the first row of
// the host table that can run here and starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/host.h"

namespace lvrd {

struct ChosenHost {
  std::unique_ptr<Host> host;
  std::string name;
  // Why a host that is there but broken (the window without a library) was
  // passed over for this one: said once the choice is made.
  std::string fell_back;
};

// The table's names, as "answers, gui, tty or console".
std::string HostNameList(const std::vector<HostEntry>& hosts);

// `wanted` is LVRD_UI's value, empty when unset. Returns no host after saying
// why in `error`.
ChosenHost ChooseHost(const std::vector<HostEntry>& hosts, const ResourceModule& resources, const std::string& wanted,
                      HostStartError& error);

}  // namespace lvrd
