/*
 * Small calculations and text steps for the progress display; they keep no state, so the caller
 * holds the spinner counter and the typing state between timer events.
 */
#include "install/ProgressRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Utf8.h"

// The cast truncates: 2400 ticks give 63.2, shown as 63. The cap at 5.0 gives 99.3, so 100 is
// never reached.
int ManifestationPercent(double ticks) {
  return static_cast<int>(100.0 * (1.0 - std::exp(-std::min(ticks / 2400.0, 5.0))));
}

SpinnerFrame SpinnerFrameFor(int counter) {
  switch (counter % 4) {
    case 0: return {"--", '!', counter + 1};
    case 1: return {"\\", '\\', counter + 1};
    case 2: return {"|", '!', counter + 1};
    default: return {"/", '/', 0};
  }
}

std::string AdvanceTyping(const std::string& text, char cursor, std::string& typed, size_t& position) {
  // The last character is always the cursor or the initial blank, both one byte.
  if (!typed.empty()) typed.pop_back();
  if (position < text.size()) {
    // A character at a time; a byte that is not UTF-8 goes alone.
    char32_t codePoint = 0;
    // A length of 0 would leave position in place and stall the animation.
    const size_t length = std::max<size_t>(Utf8Sequence(text, position, &codePoint), 1);
    typed.append(text, position, length);
    position += length;
  } else {
    ++position;
  }
  typed += cursor;
  // Copied before the wrap, so the full text shows once: "ab" runs "a!", "ab!", "!", then "a!"
  // again.
  std::string shown = typed;
  if (typed.size() > text.size()) typed = " ";
  if (position > text.size()) position = 0;
  return shown;
}

bool IsPinNotice(int32_t status) {
  return status == 128 || status == 129;
}

int PinNoticeStringId(int32_t pinStatus) {
  if (pinStatus == 128) return 185;
  if (pinStatus == 129) return 186;
  return 0;
}

std::string PartResultText(const std::string& part, int done, int total, const std::string& successful,
                           const std::string& clickNext) {
  return part + FormatNumbers(" %d/%d \n", done, total) + successful + "\n" + clickNext;
}

// Cuts the result at 63 bytes.
std::string FormatNumbers(const char* format, int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}
