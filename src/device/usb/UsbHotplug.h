#pragma once
// USB devices arriving and leaving, as udev announces them or as a look at the bus finds
// them where no events come, and the notification records the wizard reads for them. The
// monitor is an interface so that tests can fake the bus.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"

struct UsbHotplugEvent {
  bool arrival = true;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serial;    // empty when the device has none (or it is no longer known)
  std::string portPath;  // the udev name, e.g. "1-1.2"
};

class UsbHotplugMonitor {
 public:
  virtual ~UsbHotplugMonitor() = default;
  // Readable while events are pending.
  virtual int Fd() const = 0;
  virtual std::vector<UsbHotplugEvent> Drain() = 0;
};

// A udev monitor for usb_device events; null and `error` when udev is not available.
std::unique_ptr<UsbHotplugMonitor> CreateUdevHotplugMonitor(std::string* error);

// Whether a udev daemon runs here: without one (containers, WSL2, minimal systems) the
// monitor above opens fine but never hears a thing.
bool UdevDaemonRunning();

// How often the bus is looked at where no device events come.
constexpr uint32_t kBusScanPeriodMs = 100;

// A USB device as one look at the bus (sysfs) finds it.
struct UsbBusEntry {
  std::string portPath;  // "1-1.2"
  unsigned deviceNumber = 0;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serial;
};

// The events between two looks at the bus: removals, then arrivals. A port whose device
// number changed held a device that left and came back in between.
std::vector<UsbHotplugEvent> BusChanges(const std::vector<UsbBusEntry>& before,
                                        const std::vector<UsbBusEntry>& now);

// The same events as the udev monitor's, found by looking at sysfs every kBusScanPeriodMs
// (its Fd is a timer); null and `error` when it cannot start.
std::unique_ptr<UsbHotplugMonitor> CreateBusScanMonitor(std::string* error);

// The interface name of a device: \\?\usb#vid_XXXX&pid_YYYY#<serial or port instance>#{...}
std::string HotplugInterfaceName(const UsbHotplugEvent& event);
// The notification record for an event (device-interface class USB device).
DeviceEvent MakeHotplugDeviceEvent(const UsbHotplugEvent& event);

struct UsbInterfaceNameParts {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string instance;
};
// Reads back what UsbInterfaceName built, in any letter case.
std::optional<UsbInterfaceNameParts> ParseUsbInterfaceName(const std::string& name);

// The notifications of the maker's devices, for the wizard's event loop. udev may
// announce a device a moment before libusb lists it; the wizard reads an arriving
// terminal at once, so a batch of events is handed on once `listed` sees every device
// that arrived in it and has not left again (waiting at most kArrivalWaitMs for all).
class UsbDeviceEvents : public DeviceEventSource {
 public:
  using ListedCheck = std::function<bool(const UsbHotplugEvent&)>;
  static constexpr uint32_t kArrivalWaitMs = 500;

  UsbDeviceEvents(uint16_t vendorId, std::unique_ptr<UsbHotplugMonitor> monitor, ListedCheck listed = nullptr)
      : m_vendorId(vendorId), m_monitor(std::move(monitor)), m_listed(std::move(listed)) {}
  int WaitFd() const override { return m_monitor ? m_monitor->Fd() : -1; }
  // Events happen in real time: pending ones are due at once, also for a host that runs
  // its own clock and asks when to wake.
  std::optional<uint64_t> NextDueMs() const override;
  std::vector<DeviceEvent> TakeDueEvents() override;
  TerminalLocation Locate(const std::string& interfaceName) const override;

 private:
  uint16_t m_vendorId;
  std::unique_ptr<UsbHotplugMonitor> m_monitor;
  ListedCheck m_listed;
  std::map<std::string, TerminalLocation> m_seen;  // by instance part, upper case
};
