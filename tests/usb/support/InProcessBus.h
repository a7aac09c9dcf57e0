#pragma once
// Test terminals behind the host's transport seam, in-process and on a virtual clock:
// SleepMs moves time on at once, so poll timeouts and re-enumeration delays cost nothing.
// A device that leaves the bus comes back after `returnDelayMs` with a new address.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DfuDeviceEngine.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "device/usb/UsbTransport.h"

class InProcessBus : public UsbTransport {
 public:
  InProcessBus() = default;
  InProcessBus(const InProcessBus&) = delete;
  InProcessBus& operator=(const InProcessBus&) = delete;

  // Plugs a terminal into `portPath` ("1-1", "1-2.3", ...).
  void Plug(DfuDeviceConfig config, const std::string& portPath = "1-1");
  // Faults the bus can show: the terminal vanishes for good after `count` DFU requests
  // of one kind (dfu::kDnload, dfu::kUpload); claiming the interface fails as if another
  // program held it; the device never comes back once it left.
  void UnplugAfter(uint8_t request, uint32_t count) { m_unplugRequest = request, m_unplugAfter = count; }
  void FailClaims(int error) { m_claimError = error; }
  void NeverReturn() { m_neverReturn = true; }
  // Every DFU request of one kind takes `ms` (of the bus's time) to be answered.
  void SlowAnswers(uint8_t request, uint32_t ms) { m_slowRequest = request, m_slowMs = ms; }
  // `run` once, when the `count`-th DFU request of one kind arrives (before it is answered):
  // something another thread does at a known point of the transfer.
  void OnRequest(uint8_t request, uint32_t count, std::function<void()> run) {
    m_hookRequest = request, m_hookCount = count, m_hook = std::move(run);
  }
  uint32_t returnDelayMs = 200;

  // The engine of the terminal plugged first (tests inspect it after the host is done).
  DfuDeviceEngine& Engine(size_t i = 0) { return *m_slots.at(i).engine; }
  uint64_t ControlCount() const { return m_controls; }

  std::vector<UsbDeviceRef> Scan(uint16_t vendorId) override;
  std::unique_ptr<UsbLink> Open(const UsbDeviceRef& device, int* error) override;
  uint64_t NowMs() override { return m_now; }
  void SleepMs(uint32_t ms) override;

  // For the links.
  int Control(size_t slot, uint8_t address, const UsbSetup& setup, uint8_t* data);
  int Claim(size_t slot, uint8_t address);
  int Reset(size_t slot, uint8_t address);

 private:
  struct Slot {
    std::string portPath;
    std::unique_ptr<DfuDeviceEngine> engine;
    uint8_t address = 0;
    bool present = true;
    bool unplugged = false;
    uint64_t leftAt = 0;
    uint32_t requests = 0;  // of the kind that unplugs
  };
  void Advance();  // with m_mutex held: departures and returns
  bool Live(const Slot& s, uint8_t address) const {
    return s.present && !s.unplugged && s.address == address;
  }

  std::mutex m_mutex;
  std::vector<Slot> m_slots;
  std::atomic<uint64_t> m_now{1000};
  std::atomic<uint64_t> m_controls{0};
  uint8_t m_nextAddress = 2;
  uint8_t m_unplugRequest = 0;
  std::optional<uint32_t> m_unplugAfter;
  int m_claimError = 0;
  bool m_neverReturn = false;
  uint8_t m_slowRequest = 0;
  uint8_t m_hookRequest = 0;
  uint32_t m_hookCount = 0, m_hookSeen = 0;
  std::function<void()> m_hook;
  uint32_t m_slowMs = 0;
};

// The library of real terminals in front of a fresh bus with one terminal plugged in;
// `faults` sets the bus's faults first. `*bus` points at the bus, which the library owns.
std::unique_ptr<UsbDeviceLibrary> LibraryOnBus(const DfuDeviceConfig& config, InProcessBus** bus,
                                               const std::function<void(InProcessBus&)>& faults = nullptr);
