#include "device/TerminalReset.h"

#include <algorithm>
#include <cctype>

#include "texts/HostTexts.h"

bool DescribesDfuMode(const std::string& description) {
  std::string upper = description;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("DFU") != std::string::npos;
}

std::string TerminalResetMessage(TerminalResetResult result, texts::Language language,
                                 const std::string& id) {
  using texts::HostText;
  HostText key = HostText::ResetNotSupported;
  switch (result) {
    case TerminalResetResult::kBackInRuntime: key = HostText::ResetBack; break;
    case TerminalResetResult::kAlreadyRuntime: key = HostText::ResetAlreadyRuntime; break;
    case TerminalResetResult::kNotFound: key = HostText::ResetNotFound; break;
    case TerminalResetResult::kNoAccess: key = HostText::ResetNoAccess; break;
    case TerminalResetResult::kStaysInDfuMode: key = HostText::ResetStaysInDfuMode; break;
    case TerminalResetResult::kNotBack: key = HostText::ResetNotBack; break;
    case TerminalResetResult::kInstallRunning: key = HostText::ResetInstallRunning; break;
    case TerminalResetResult::kNotSupported: break;
  }
  return texts::HostTextFor(key, language, id);
}

std::vector<ListedTerminal> ListAllTerminals(DeviceLibrary& library) {
  std::vector<ListedTerminal> out;
  for (int attempt = 0; attempt < 2; ++attempt) {
    uint32_t descSize = 0, idSize = 0;
    if (library.ListVESKDevices(nullptr, &descSize, nullptr, &idSize) != 0) return out;
    std::vector<char> desc(descSize + 1, '\0'), ids(idSize + 1, '\0');  // NUL-closed whatever it writes
    const uint32_t rc = library.ListVESKDevices(desc.data(), &descSize, ids.data(), &idSize);
    if (rc == kErrorMoreData) continue;
    if (rc != 0) return out;
    for (size_t d = 0, i = 0; i < idSize && ids[i] != '\0' && d < descSize;) {
      ListedTerminal t{std::string(&desc[d]), std::string(&ids[i])};
      d += t.description.size() + 1;
      i += t.id.size() + 1;
      out.push_back(std::move(t));
    }
    return out;
  }
  return out;
}

TerminalResetResult ResetTerminal(DeviceLibrary& library, const std::string& id) {
  char deviceId[kDeviceIdLength + 1] = {};
  id.copy(deviceId, kDeviceIdLength);
  return library.ReturnToRuntimeMode(deviceId, kDeviceIdLength);
}
