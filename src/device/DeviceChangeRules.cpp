/*
 * Decides by text search whether an interface name belongs to the terminal being installed; both
 * sides are lower-cased first, so letter case does not matter.
 */
#include "device/DeviceChangeRules.h"

#include <algorithm>
#include <cctype>

std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

bool ConcernsMakerTerminal(const std::string& interfaceName, const std::string& makerVendorId,
                           const std::string& deviceId) {
  const std::string name = LowerCopy(interfaceName);
  const size_t vendor = name.find(LowerCopy(makerVendorId));
  // An empty vendor id would be found at position 0 and match every name, hence the separate test.
  if (makerVendorId.empty() || vendor == std::string::npos) return false;
  if (name.find(LowerCopy(deviceId), vendor) != std::string::npos) return true;
  const size_t first = name.find('#', vendor);
  if (first == std::string::npos) return false;
  const size_t second = name.find('#', first + 1);
  if (second == std::string::npos) return false;
  // With "#6&2a#" the part is "6&2a" and matches; "#a12#" does not.
  return name.substr(first + 1, second - first - 1).find('&') != std::string::npos;
}
