// first_paint PROGRAM [ARG...]: runs PROGRAM and prints, on one line, the
// milliseconds from just before exec to the end of its first paint of the
// first top-level window it maps (XDamage: its last drawing before it falls
// quiet), and its peak resident set in KiB (wait4 after it is ended then).
// Needs a display without a window manager, so that its windows are
// children of the root.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int kQuietMs = 200;

// A window another client made may be gone before it is watched.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
double MillisecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_paint PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int damage_event = 0, damage_error = 0;
  if (!display || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "first_paint: cannot open the display or it has no DAMAGE\n");
    return 2;
  }
  XSetErrorHandler(IgnoreError);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  // Watched from its creation, before anything can be drawn in it. The
  // first paint is done when, its window mapped and drawn in, the program
  // draws nothing more for kQuietMs: the time is that of its last drawing.
  const bool trace = std::getenv("FIRST_PAINT_TRACE") != nullptr;
  std::vector<Damage> damages;
  Window mapped = 0;
  double last_drawing_ms = -1;
  while (true) {
    if (last_drawing_ms >= 0 && !XPending(display)) {
      pollfd readable{ConnectionNumber(display), POLLIN, 0};
      if (poll(&readable, 1, kQuietMs) == 0) break;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
      damages.push_back(XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles));
    } else if (event.type == MapNotify && event.xmap.event == root && !mapped) {
      mapped = event.xmap.window;
      if (trace) std::fprintf(stderr, "map %.2f\n", MillisecondsSince(start));
    } else if (event.type == damage_event + XDamageNotify) {
      auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
      if (!mapped || notify->drawable != mapped) continue;
      last_drawing_ms = MillisecondsSince(start);
      if (trace)
        std::fprintf(stderr, "damage %.2f %dx%d+%d+%d\n", last_drawing_ms, notify->area.width,
                     notify->area.height, notify->area.x, notify->area.y);
    }
  }
  double elapsed_ms = last_drawing_ms;
  kill(child, SIGKILL);
  int status;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  std::printf("%.2f %ld\n", elapsed_ms, usage.ru_maxrss);
  return 0;
}
