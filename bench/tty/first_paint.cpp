// first_paint MARKER PROGRAM [ARG...]: runs PROGRAM on a 100x30
// pseudo-terminal and prints, on one line, the milliseconds from just before
// exec until its output holds MARKER (the last text of its first full
// paint), and its peak resident set in KiB (wait4 after it is ended right
// then).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_paint MARKER PROGRAM [ARG...]\n");
    return 2;
  }
  const std::string marker = argv[1];
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 30;

  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("first_paint: forkpty");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  std::string output;
  double elapsed_ms = -1;
  while (elapsed_ms < 0) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) break;  // silent for 5 s: give up
    char buffer[4096];
    ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;
    // Only the tail can complete a marker split across reads.
    size_t from = output.size() >= marker.size() ? output.size() - marker.size() + 1 : 0;
    output.append(buffer, static_cast<size_t>(count));
    if (output.find(marker, from) != std::string::npos) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      elapsed_ms = (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6;
    }
  }
  kill(child, SIGKILL);
  int status;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (elapsed_ms < 0) {
    std::fprintf(stderr, "first_paint: %s never showed the marker\n", argv[2]);
    return 1;
  }
  std::printf("%.2f %ld\n", elapsed_ms, usage.ru_maxrss);
  return 0;
}
