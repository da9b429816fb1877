// The host table decides: without a host named, its rows are tried in their
// order, the first that runs here and starts is the host, and a row that
// does not fall through ends the choice with its own error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/host_choice.h"
#include "res/installer_resources.h"
#include "tests/support/scripted_host.h"

namespace {

using lvrd::ChooseHost;
using lvrd::HostEntry;
using lvrd::HostStartError;

struct Fake {
  bool runs_here = false;
  bool starts = false;
};
Fake g_fakes[4];
std::vector<int> g_created;

template <int I>
bool RunsHere() {
  return g_fakes[I].runs_here;
}

template <int I>
std::unique_ptr<lvrd::Host> Create(const lvrd::ResourceModule&, HostStartError& error) {
  g_created.push_back(I);
  if (g_fakes[I].starts) return std::make_unique<lvrd::testing::ScriptedHost>();
  error = {"host " + std::to_string(I) + " did not start", 64, "its_own"};
  return nullptr;
}

const HostEntry kRows[] = {
    {"a", &Create<0>, &RunsHere<0>, false},
    {"b", &Create<1>, &RunsHere<1>, true},
    {"c", &Create<2>, &RunsHere<2>, true},
    {"d", &Create<3>, &RunsHere<3>, false},
};

TEST(HostChoice, FollowsTheTable) {
  struct Row {
    const char* what;
    std::vector<int> table;  // indexes into kRows, in the table's order
    std::vector<Fake> fakes;  // for a, b, c, d
    std::string wanted;
    std::vector<int> created;
    const char* chosen;  // "" none
    const char* error;   // in the message when none
  };
  const Fake no{false, false}, here{true, true}, fails{true, false};
  const Row rows[] = {
      {"nothing runs here", {0, 1, 2, 3}, {no, no, no, no}, "", {}, "", "no way to show dialogs"},
      {"the first that runs here", {0, 1, 2, 3}, {no, here, here, here}, "", {1}, "b", ""},
      {"the table's order, not the names'", {3, 2, 1, 0}, {here, here, here, here}, "", {3}, "d", ""},
      {"a row that falls through", {1, 2, 3}, {no, fails, here, here}, "", {1, 2}, "c", ""},
      {"a row that does not", {0, 1}, {fails, here, no, no}, "", {0}, "", "host 0 did not start"},
      {"every row falls through", {1, 2}, {no, fails, fails, no}, "", {1, 2}, "", "no way to show dialogs"},
      {"named: created whatever its row says", {0, 1, 2, 3}, {here, here, no, here}, "c", {2}, "", "host 2"},
      {"named and starts", {0, 1, 2, 3}, {here, here, no, here}, "d", {3}, "d", ""},
      {"named but not in the table", {0, 1, 2, 3}, {here, here, here, here}, "x", {}, "",
       "LVRD_UI=x: unknown host (use a, b, c or d)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<HostEntry> table;
    for (int index : row.table) table.push_back(kRows[index]);
    for (int i = 0; i < 4; ++i) g_fakes[i] = row.fakes[i];
    g_created.clear();
    HostStartError error;
    lvrd::ChosenHost chosen = ChooseHost(table, res::InstallerResources(), row.wanted, error);
    EXPECT_EQ(g_created, row.created);
    EXPECT_EQ(chosen.host != nullptr, *row.chosen != 0);
    EXPECT_EQ(chosen.host ? chosen.name : "", row.chosen);
    if (!chosen.host) {
      EXPECT_NE(error.message.find(row.error), std::string::npos) << error.message;
    }
  }
}

}  // namespace
