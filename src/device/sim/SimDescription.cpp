/*
 * Keeps the version numbers inside a simulated terminal's description text in step with its
 * version values, for run-time and DFU mode.
 */
#include "device/sim/SimDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "device/TerminalIdentity.h"

namespace {

void ReplaceVersionAfter(std::string& text, const std::string& marker, uint32_t value) {
  // Only values with 1 in the top byte are written: 0x01040700 gives 4.7.0, while 0xFFFFFFFF
  // leaves the text alone.
  if ((value & 0xFF000000u) != 0x01000000u) return;
  const size_t at = UpperCopy(text).find(marker);
  if (at == std::string::npos) return;
  const size_t from = at + marker.size();
  size_t to = from;
  while (to < text.size() && (std::isdigit(static_cast<unsigned char>(text[to])) || text[to] == '.')) ++to;
  char version[16];
  std::snprintf(version, sizeof version, "%u.%u.%u", value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
  text.replace(from, to - from, version);
}

}  // namespace

std::string RewriteDescribedVersions(const std::string& description, uint32_t first, uint32_t second) {
  std::string text = description;
  ReplaceVersionAfter(text, "V ", first);
  ReplaceVersionAfter(text, "V.", second);
  return text;
}

std::string DfuModeDescription(const std::string& description, uint32_t fw, uint32_t loader) {
  if (!IsDescribedTerminal(description)) return description + " DFU";
  std::string text = description;
  const size_t rtm = UpperCopy(text).find("RTM");
  if (rtm != std::string::npos) text.replace(rtm, 3, "DFU");
  // The loader goes first here, after "V ", and the firmware after "V."; for run-time mode
  // ApplyPart passes them the other way round.
  return RewriteDescribedVersions(text, loader, fw);
}
