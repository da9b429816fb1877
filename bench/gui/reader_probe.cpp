// What the question "does a screen reader listen?" costs a window on a
// desktop: the median time of the probe against the session bus named by
// DBUS_SESSION_BUS_ADDRESS, in microseconds, and its answer.
//   lvrd_bench_reader_probe [RUNS]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/hosts/gui/gui_reader_probe.h"

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 101;
  std::vector<double> times;
  lvrd::gui::ReaderProbe probe;
  for (int i = 0; i < runs; ++i) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    probe = lvrd::gui::ProbeReader(std::getenv("DBUS_SESSION_BUS_ADDRESS"), 250);
    clock_gettime(CLOCK_MONOTONIC, &end);
    times.push_back((end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.0f us (median of %d): %s\n", times[times.size() / 2], runs,
              probe.wanted ? "a reader asks" : probe.why.c_str());
  return 0;
}
