#include "device/DeviceChangeRules.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool ConcernsMakerTerminal(const std::string& interfaceName, const std::string& makerVendorId,
                           const std::string& deviceId) {
  const std::string name = Lower(interfaceName);
  const size_t vendor = name.find(Lower(makerVendorId));
  if (makerVendorId.empty() || vendor == std::string::npos) return false;
  if (name.find(Lower(deviceId), vendor) != std::string::npos) return true;
  const size_t first = name.find('#', vendor);
  if (first == std::string::npos) return false;
  const size_t second = name.find('#', first + 1);
  if (second == std::string::npos) return false;
  return name.substr(first + 1, second - first - 1).find('&') != std::string::npos;
}
