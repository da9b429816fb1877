// first_paint MARKER PROGRAM [ARG...]: runs PROGRAM on an 80x25
// pseudo-terminal and prints, on one line, the milliseconds from just before
// exec until its output holds MARKER (the last text of its first full
// paint), and its peak resident set in KiB (wait4 after it is ended right
// then). With MARKER "-", until the last byte it writes before falling
// silent for 200 ms: the same measure for programs whose last text is not
// known, and one that counts whatever they write after their screen.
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
  size.ws_col = 80;
  size.ws_row = 25;
  const bool until_silent = marker == "-";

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
  double last_byte_ms = -1;
  while (elapsed_ms < 0) {
    pollfd ready{terminal, POLLIN, 0};
    // Silent for 5 s: give up; in the silence mode, 200 ms after output ends.
    if (poll(&ready, 1, until_silent && last_byte_ms >= 0 ? 200 : 5000) <= 0) {
      if (until_silent) elapsed_ms = last_byte_ms;
      break;
    }
    char buffer[4096];
    ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;
    if (until_silent) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      last_byte_ms = (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6;
      continue;
    }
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
