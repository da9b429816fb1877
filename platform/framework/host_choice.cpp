#include "platform/framework/host_choice.h"

namespace lvrd {

std::string HostNameList(const std::vector<HostEntry>& hosts) {
  std::string names;
  for (size_t i = 0; i < hosts.size(); ++i)
    names += std::string(i == 0 ? "" : i + 1 == hosts.size() ? " or " : ", ") + hosts[i].name;
  return names;
}

ChosenHost ChooseHost(const std::vector<HostEntry>& hosts, const std::string& wanted, HostStartError& error) {
  if (!wanted.empty()) {
    for (const HostEntry& entry : hosts)
      if (wanted == entry.name) return {entry.create(error), entry.name};
    error = {"LVRD_UI=" + wanted + ": unknown host (use " + HostNameList(hosts) + ")", 2};
    return {};
  }
  for (const HostEntry& entry : hosts) {
    if (!entry.runs_here()) continue;
    // A host that falls through says nothing: its try was a probe.
    HostStartError tried;
    if (auto host = entry.create(tried)) return {std::move(host), entry.name};
    if (!entry.falls_through) {
      error = std::move(tried);
      return {};
    }
  }
  error = {"no way to show dialogs: no X display, standard input is not a terminal and there is no answer file "
           "(give one with --answers=FILE, or answer on standard input with --ui=console)",
           2};
  return {};
}

}  // namespace lvrd
