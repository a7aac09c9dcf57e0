#pragma once
// The rules of the progress display that need no dialog: the manifestation estimate, the
// activity indicator, the PIN notice and the text after a part of a package.
#include <cstddef>
#include <cstdint>
#include <string>

// Percentage shown while the terminal manifests, from the timer events counted since the
// download reached 100: a charging curve that reaches 63 after 2400 events and stays at
// 99 from 12000 on. Only phase 3 itself shows 100.
int ManifestationPercent(double ticks);

// One frame of the activity indicator: its text, the cursor character of the typing
// animation, and the frame counter for the next event (the counter starts at 4).
struct SpinnerFrame {
  const char* text;
  char cursor;
  int nextCounter;
};
SpinnerFrame SpinnerFrameFor(int counter);

// One step of the typing animation over `text`: the last character of `typed` is replaced
// by the next character of `text` (a whole UTF-8 sequence) and the cursor. Returns what
// 1015 shows; `typed` and `position` are then wrapped for the next step.
std::string AdvanceTyping(const std::string& text, char cursor, std::string& typed, size_t& position);

// PIN statuses: 128 and 129 are notices of the running PIN entry.
bool IsPinNotice(int32_t status);
// String id put before the PIN prompt: 185 for 128, 186 for 129, 0 for none.
int PinNoticeStringId(int32_t pinStatus);

// "Part 1/3 \nwas successful. \nClick "Next" to continue." from its three strings.
std::string PartResultText(const std::string& part, int done, int total, const std::string& successful,
                           const std::string& clickNext);

// printf-style formats with one or two numbers ("Download: %d %%", "(%d/%d)").
std::string FormatNumbers(const char* format, int a, int b = 0);
