#include "device/TerminalIdentity.h"

#include <algorithm>

#include "base/Versions.h"

namespace {

bool Contains(const std::string& text, const char* token) {
  return text.find(token) != std::string::npos;
}

// A version after `marker` that must be three-part.
bool ReadThreePart(const std::string& upper, const char* marker, uint32_t* version) {
  int threePart = 0;
  return ParseDottedVersion(upper, marker, version, &threePart) == 0 && threePart == 1;
}

}  // namespace

bool IsDescribedTerminal(std::string_view productInfo) {
  return Contains(UpperCopy(productInfo), "V ");
}

bool IdentifyDescribedTerminal(std::string_view productInfo, DescribedIdentity& identity) {
  const std::string upper = UpperCopy(productInfo);
  if (Contains(upper, "KVRAX")) {
    identity.secondVendor = 0;
  } else if (Contains(upper, "DEWBX")) {
    identity.secondVendor = 1;
  } else {
    return false;
  }

  if (Contains(upper, "VESK 71")) {
    identity.deviceModel = 710;
  } else if (Contains(upper, "VESK 72")) {
    identity.deviceModel = 720;
  } else {
    return false;
  }

  // Kept in locals because the mode, read next, decides which one is the firmware; a refusal here
  // leaves both version fields untouched.
  uint32_t first = 0;
  uint32_t second = 0;
  if (!ReadThreePart(upper, "V ", &first) || !ReadThreePart(upper, "V.", &second)) return false;

  // With "V 1.2.3 V.4.5.6", RTM makes 1.2.3 the firmware and DFU makes it the loader. RTM wins
  // when a text holds both.
  if (Contains(upper, "RTM")) {
    identity.fwVersion3 = first;
    identity.loaderVersion3 = second;
    identity.dfuMode = 0;
  } else if (Contains(upper, "DFU")) {
    // The loader is running: it reports itself first.
    identity.loaderVersion3 = first;
    identity.fwVersion3 = second;
    identity.dfuMode = 1;
  } else {
    identity.dfuMode = 0;
    return false;
  }
  return true;
}
