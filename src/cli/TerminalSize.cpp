#include "cli/TerminalSize.h"

#include <sys/ioctl.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t g_resized = 0;

void OnResize(int) {
  g_resized = 1;
}

int NumberFrom(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value > 0 && value < 10000 ? static_cast<int>(value) : 0;
}

}  // namespace

TerminalSize TerminalSizeOf(int fd) {
  TerminalSize size;
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_col > 0) size.columns = ws.ws_col;
    if (ws.ws_row > 0) size.rows = ws.ws_row;
  }
  // What the user set stands above what the terminal says.
  if (const int columns = NumberFrom("COLUMNS")) size.columns = columns;
  if (const int rows = NumberFrom("LINES")) size.rows = rows;
  return size;
}

void WatchTerminalResize() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool TakeTerminalResize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}
