#pragma once
// The size of the terminal that live lines are drawn on, and whether it changed.

struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// COLUMNS and LINES when they hold a number, else the terminal's own size, else 80x24.
TerminalSize TerminalSizeOf(int fd);

// Starts listening for the terminal's size changes (SIGWINCH); more calls change nothing.
void WatchTerminalResize();
// True when the size changed since the last call.
bool TakeTerminalResize();
