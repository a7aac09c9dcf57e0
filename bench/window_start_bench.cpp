// Start of the wizard up to its first box on the screen, against a minimal Qt 6 program
// that shows one QMessageBox. Both run on the same X server (Xvfb, no window manager);
// this program watches the root window for MapNotify, so the time is taken when the X
// server maps the first top-level window, with no polling. The program is then killed and
// its CPU time (user + system up to that moment) read from wait4.
// The two are run in turn, round after round; the figures are medians.
// Usage: window_start_bench [--rounds N] WIZARD [ARGS...] -- REFERENCE [ARGS...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double wall = 0;  // start to first map
  double cpu = 0;   // user + system of the process until it was killed
  bool mapped = false;
  xcb_window_t window = 0;
};

struct XcbFree {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, XcbFree>;

// Waits for the next event on the connection that `match` takes, at most `limit`; the
// events before it are dropped. The socket wakes the wait, the timeout only ends it.
template <typename Match>
bool WaitForEvent(xcb_connection_t* x, Match match, Clock::time_point deadline) {
  const int fd = xcb_get_file_descriptor(x);
  while (Clock::now() < deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      const bool found = match(event);
      std::free(event);
      if (found) return true;
    }
    fd_set read;
    FD_ZERO(&read);
    FD_SET(fd, &read);
    timeval tick{0, 100000};
    select(fd + 1, &read, nullptr, nullptr, &tick);
  }
  return false;
}

// Starts `args` and waits for the first window it maps on the screen, at most `limit`.
Sample TimeToFirstMap(xcb_connection_t* x, xcb_window_t root, const std::vector<std::string>& args,
                      std::chrono::seconds limit) {
  Sample sample;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  sample.mapped = WaitForEvent(
      x,
      [&](xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY) return false;
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event != root) return false;
        sample.window = map->window;
        return true;
      },
      start + limit);
  if (sample.mapped) sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
  kill(pid, SIGKILL);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) == pid) {
    sample.cpu = CpuSeconds(usage);
  }
  // The server destroys the killed program's windows once it has done its last requests;
  // waiting for that keeps a late map of this program out of the next round.
  if (sample.mapped) {
    WaitForEvent(
        x,
        [&](xcb_generic_event_t* event) {
          return (event->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
                 reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == sample.window;
        },
        Clock::now() + std::chrono::seconds(5));
  }
  return sample;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 11;
  std::vector<std::string> wizard, reference;
  std::vector<std::string>* into = &wizard;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc && wizard.empty()) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--" && into == &wizard) {
      into = &reference;
    } else {
      into->push_back(arg);
    }
  }
  if (wizard.empty() || reference.empty()) {
    std::fprintf(stderr, "usage: window_start_bench [--rounds N] WIZARD [ARGS...] -- REFERENCE [ARGS...]\n");
    return 2;
  }
  int screenNumber = 0;
  const Connection x(xcb_connect(nullptr, &screenNumber));
  if (xcb_connection_has_error(x.get())) {
    std::fprintf(stderr, "no X server (run under xvfb-run)\n");
    return 2;
  }
  const xcb_setup_t* setup = xcb_get_setup(x.get());
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(x.get(), xcb_change_window_attributes_checked(x.get(), root, XCB_CW_EVENT_MASK, &mask));

  const std::chrono::seconds limit(30);
  std::vector<double> wizardWall, wizardCpu, referenceWall, referenceCpu, wallRatio, cpuRatio;
  const std::string loadAtStart = LoadAverage();
  for (int r = 0; r < rounds; ++r) {
    const Sample w = TimeToFirstMap(x.get(), root, wizard, limit);
    const Sample q = TimeToFirstMap(x.get(), root, reference, limit);
    if (!w.mapped || !q.mapped) {
      std::fprintf(stderr, "no window within %lld s (wizard %d, reference %d)\n",
                   static_cast<long long>(limit.count()), w.mapped, q.mapped);
      return 1;
    }
    wizardWall.push_back(w.wall);
    wizardCpu.push_back(w.cpu);
    referenceWall.push_back(q.wall);
    referenceCpu.push_back(q.cpu);
    wallRatio.push_back(w.wall / q.wall);
    cpuRatio.push_back(w.cpu / q.cpu);
  }
  std::printf("start to the first window mapped, %d rounds in turn, medians\n", rounds);
  std::printf("load average at start %s, at end %s\n", loadAtStart.c_str(), LoadAverage().c_str());
  std::printf("%-10s | %8s | %8s\n", "", "wall s", "cpu s");
  std::printf("%-10s | %8.3f | %8.3f\n", "wizard", Median(wizardWall), Median(wizardCpu));
  std::printf("%-10s | %8.3f | %8.3f\n", "reference", Median(referenceWall), Median(referenceCpu));
  std::printf("%-10s | %8.2f | %8.2f\n", "ratio", Median(wallRatio), Median(cpuRatio));
  std::printf("ratios are medians of the per-round ratios (wizard / one QMessageBox)\n");
  return 0;
}
