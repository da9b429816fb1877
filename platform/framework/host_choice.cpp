/*
 * Picks the host that will show the run's dialogs from a table of entries. A name given in LVRD_UI
 * selects only that entry. Otherwise rows are tried in order: rows that cannot run here are
 * skipped, and the first row that starts wins. A failed row either stops the search or lets it
 * fall through to the next row.
 */
#include "platform/framework/host_choice.h"

namespace lvrd {

std::string HostNameList(const std::vector<HostEntry>& hosts) {
  std::string names;
  for (size_t i = 0; i < hosts.size(); ++i)
    names += std::string(i == 0 ? "" : i + 1 == hosts.size() ? " or " : ", ") + hosts[i].name;
  return names;
}

ChosenHost ChooseHost(const std::vector<HostEntry>& hosts, const ResourceModule& resources, const std::string& wanted,
                      HostStartError& error) {
  if (!wanted.empty()) {
    for (const HostEntry& entry : hosts)
      if (wanted == entry.name) return {entry.create(resources, error), entry.name, {}};
    error = {"LVRD_UI=" + wanted + ": unknown host (use " + HostNameList(hosts) + ")", 2};
    return {};
  }
  // A host that falls through says nothing when it is simply not there (no
  // display is no news); one that is there but broken is said.
  std::string broken;
  for (const HostEntry& entry : hosts) {
    if (!entry.runs_here()) continue;
    HostStartError tried;
    if (auto host = entry.create(resources, tried)) {
      std::string fell_back;
      if (!broken.empty())
        fell_back = "no window: " + broken + "; using the " + (entry.description ? entry.description : entry.name) +
                    " instead";
      return {std::move(host), entry.name, std::move(fell_back)};
    }
    // A row that does not fall through ends the search with its own error, even if later rows
    // could start.
    if (!entry.falls_through) {
      error = std::move(tried);
      return {};
    }
    // Only the first broken row is reported. Its "LVRD_UI=<name>: " prefix is cut, so
    // "LVRD_UI=gui: X" reads "X" inside the fall-back message.
    if (tried.broken && broken.empty()) {
      broken = tried.message;
      const std::string asked = "LVRD_UI=" + std::string(entry.name) + ": ";
      if (broken.rfind(asked, 0) == 0) broken.erase(0, asked.size());
    }
  }
  error = {"no way to show dialogs: " + (broken.empty() ? std::string("no X display") : "no window (" + broken + ")") +
               ", standard input is not a terminal and there is no answer file "
               "(give one with --answers=FILE, or answer on standard input with --ui=console)",
           2};
  return {};
}

}  // namespace lvrd
