/*
 * Turns the outcome of a reset into text for the user and wraps the library calls around it.
 * ListAllTerminals gives the rows whose descriptions DescribesDfuMode can test, ResetTerminal
 * passes a chosen ID on, and TerminalResetMessage words the result. No state is kept between the
 * calls.
 */
#include "device/TerminalReset.h"

#include <algorithm>
#include <cctype>

#include "device/DeviceListBuffers.h"
#include "texts/HostTexts.h"

bool DescribesDfuMode(const std::string& description) {
  std::string upper = description;
  // The cast to unsigned char matters: toupper is undefined for the negative values that a plain
  // char above 0x7F can have.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("DFU") != std::string::npos;
}

std::string TerminalResetMessage(TerminalResetResult result, texts::Language language,
                                 const std::string& id) {
  using texts::HostText;
  // This default also serves kNotSupported and kNoLock, which leave the switch without choosing a
  // key.
  HostText key = HostText::ResetNotSupported;
  switch (result) {
    case TerminalResetResult::kBackInRuntime: key = HostText::ResetBack; break;
    case TerminalResetResult::kAlreadyRuntime: key = HostText::ResetAlreadyRuntime; break;
    case TerminalResetResult::kNotFound: key = HostText::ResetNotFound; break;
    case TerminalResetResult::kNoAccess: key = HostText::ResetNoAccess; break;
    case TerminalResetResult::kStaysInDfuMode: key = HostText::ResetStaysInDfuMode; break;
    case TerminalResetResult::kNotBack: key = HostText::ResetNotBack; break;
    case TerminalResetResult::kInstallRunning: key = HostText::ResetInstallRunning; break;
    case TerminalResetResult::kNotSupported:
    case TerminalResetResult::kNoLock: break;
  }
  return texts::HostTextFor(key, language, id);
}

std::vector<ListedTerminal> ListAllTerminals(DeviceLibrary& library) {
  DeviceLists lists;
  // A failed query looks the same to the caller as a bus without terminals.
  if (QueryDeviceLists(library, lists) != 0) return {};
  return ReadAllDeviceListRows(lists.descriptions.data(), lists.descriptionsSize, lists.ids.data(),
                               lists.idsSize);
}

TerminalResetResult ResetTerminal(DeviceLibrary& library, const std::string& id) {
  // copy() adds no terminator, so the zeroed array with its extra byte supplies it and pads a
  // shorter ID, while the length passed on stays kDeviceIdLength.
  char deviceId[kDeviceIdLength + 1] = {};
  id.copy(deviceId, kDeviceIdLength);
  return library.ReturnToRuntimeMode(deviceId, kDeviceIdLength);
}
