/*
 * Reads the clock once, so the seconds and the milliseconds of a stamp belong to the same instant.
 */
#include "base/TimeStamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string UtcTimeText(bool milliseconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  if (!milliseconds) return std::string(text) + "Z";
  // The remainder within the second: 5348 ms gives 348, and 5007 gives 7, printed as 007.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", text, static_cast<int>(ms));
  return out;
}
