#pragma once
// What the wizard does around an installation, for tests and the benchmark: builds a
// part with its DFU suffix and follows GetUpgradeStatus to the end.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/PpuTypes.h"
#include "device/DeviceLibrary.h"

// `payload` followed by a DFU suffix for the given ids.
std::unique_ptr<PpuEntry> MakePart(const std::vector<uint8_t>& payload, uint16_t vendorId, uint16_t productId,
                                   uint16_t bcdDevice = 0xFFFF);
// Bytes that show where they sit: a shifted or dropped block does not compare equal.
std::vector<uint8_t> Pattern(size_t length, uint32_t seed = 1);

struct UpgradeRun {
  bool ended = false;  // false: the library never reported the end in time
  int32_t status = 0;
  uint32_t bytes = 0;
  uint32_t percent = 0;
  std::vector<uint32_t> phases;  // each change, in order
  bool percentMonotonic = true;
};

// True when `phases` runs through `order` forwards, possibly skipping some (a fast
// phase can fall between two polls).
bool PhasesInOrder(const std::vector<uint32_t>& phases, const std::vector<uint32_t>& order);

// Polls GetUpgradeStatus every `pollMs` (real time; the wizard polls every 5 ms) until it
// reports the end.
UpgradeRun FollowUpgrade(DeviceLibrary& library, uint32_t timeoutMs = 60000, uint32_t pollMs = 1);

class UsbDeviceLibrary;
// Follows the installation like the wizard: polls the status and hands every notification
// of the maker's devices to ConfigurationChange, keeping their names ("+name", "-name").
UpgradeRun FollowWithNotifications(UsbDeviceLibrary& lib, std::vector<std::string>* names);
