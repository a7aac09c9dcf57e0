/*
 * Builds firmware parts for the tests and follows an upgrade by polling the library's status.
 * FollowUpgrade collects what it sees in an UpgradeRun until the library reports the end or time
 * runs out. FollowWithNotifications alternates such short polls with the delivery of due device
 * events, and PhasesInOrder judges the phases collected.
 */
#include "UpgradeDriver.h"

#include <chrono>
#include <thread>

#include "device/DeviceNotification.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "package/DfuSuffix.h"

std::unique_ptr<PpuEntry> MakePart(const std::vector<uint8_t>& payload, uint16_t vendorId, uint16_t productId,
                                   uint16_t bcdDevice) {
  auto entry = std::make_unique<PpuEntry>();
  entry->kind = PPU_ENTRY_FILE;
  entry->data = payload;
  AppendDfuSuffix(entry->data, bcdDevice, productId, vendorId);
  return entry;
}

std::vector<uint8_t> Pattern(size_t length, uint32_t seed) {
  std::vector<uint8_t> out(length);
  // The + 1 keeps seed 0 from starting at zero, a state the xorshift below would never leave.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < length; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    // The shifted index changes every 256 bytes and ties the value to its position.
    out[i] = static_cast<uint8_t>(x ^ (i >> 8));
  }
  return out;
}

UpgradeRun FollowUpgrade(DeviceLibrary& library, uint32_t timeoutMs, uint32_t pollMs) {
  UpgradeRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    uint32_t bytes = 0, percent = 0, phase = 0;
    int32_t status = 0;
    const uint32_t ended = library.GetUpgradeStatus(&bytes, &percent, &phase, &status);
    if (percent < run.percent) run.percentMonotonic = false;
    run.bytes = bytes;
    run.percent = percent;
    if (run.phases.empty() || run.phases.back() != phase) run.phases.push_back(phase);
    if (ended) {
      run.ended = true;
      run.status = status;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  // Out of time: ended stays false and the other fields hold the last poll.
  return run;
}

bool PhasesInOrder(const std::vector<uint32_t>& phases, const std::vector<uint32_t>& order) {
  size_t at = 0;
  // A match does not advance `at`, so a repeated phase still fits. With order {1, 2, 3}, {1, 3}
  // passes, while {2, 1, 3} fails because the search for 1 runs off the end.
  for (uint32_t p : phases) {
    while (at < order.size() && order[at] != p) ++at;
    if (at == order.size()) return false;
  }
  // The run must also have reached the last phase of `order`.
  return !phases.empty() && phases.back() == order.back();
}

UpgradeRun FollowWithNotifications(UsbDeviceLibrary& lib, std::vector<std::string>* names) {
  UpgradeRun run;
  for (int i = 0; i < 60000 && !run.ended; ++i) {
    for (const DeviceEvent& e : lib.Events().TakeDueEvents()) {
      const auto view = ReadInterfaceRecord(e.record.data(), e.record.size());
      names->push_back((e.type == kDbtDeviceArrival ? "+" : "-") + view->name);
      lib.ConfigurationChange(e.type, e.record.data(), e.record.size());
    }
    // A deadline of 1 ms returns quickly to the events, which the upgrade may be waiting for.
    run = FollowUpgrade(lib, 1);
  }
  return run;
}
