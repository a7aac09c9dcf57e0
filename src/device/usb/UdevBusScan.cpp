// Arrivals and removals where no udev daemon sends events: sysfs, which the kernel keeps
// without one, looked at on a timer and compared with the previous look.
#include <libudev.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "device/usb/UsbHotplug.h"

namespace {

std::string Attribute(udev_device* dev, const char* name) {
  const char* v = udev_device_get_sysattr_value(dev, name);
  return v ? std::string(v) : std::string();
}

// Sysfs gives the ids as hex digits without a prefix; a missing attribute reads as 0.
uint16_t HexAttribute(udev_device* dev, const char* name) {
  return static_cast<uint16_t>(std::strtoul(Attribute(dev, name).c_str(), nullptr, 16));
}

// Turns a repeating timer into hot-plug events: its descriptor becomes readable once a period has
// passed, and Drain then compares a new look at the bus with m_last.
class BusScanMonitor : public UsbHotplugMonitor {
 public:
  ~BusScanMonitor() override {
    // Start can fail halfway, so each resource is checked before it is let go.
    if (m_timer >= 0) ::close(m_timer);
    if (m_udev) udev_unref(m_udev);
  }

  bool Start(std::string* error) {
    m_udev = udev_new();
    if (!m_udev) return *error = "udev is not available", false;
    m_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec period{};
    // The period must stay below 1000 ms, since timerfd_settime refuses a nanosecond part of a
    // whole second or more.
    period.it_interval.tv_nsec = static_cast<long>(kBusScanPeriodMs) * 1000000;
    // The first expiry must be set too: a zero it_value would leave the timer disarmed.
    period.it_value = period.it_interval;
    if (m_timer < 0 || ::timerfd_settime(m_timer, 0, &period, nullptr) != 0)
      return *error = "cannot set a timer to look at the bus", false;
    // The starting point for the first comparison, so that devices already present are not taken
    // for arrivals.
    m_last = Look();
    return true;
  }

  int Fd() const override { return m_timer; }

  // Looks only when the period has passed: hosts drain whenever they wake.
  std::vector<UsbHotplugEvent> Drain() override {
    uint64_t expirations = 0;
    // The timer does not block: before the period has passed the read fails and nothing is
    // reported. Several missed periods are read as one count and lead to a single look.
    if (::read(m_timer, &expirations, sizeof expirations) != sizeof expirations) return {};
    std::vector<UsbBusEntry> now = Look();
    std::vector<UsbHotplugEvent> changes = BusChanges(m_last, now);
    m_last = std::move(now);
    return changes;
  }

 private:
  std::vector<UsbBusEntry> Look() {
    std::vector<UsbBusEntry> out;
    udev_enumerate* en = udev_enumerate_new(m_udev);
    if (!en) return m_last;  // nothing learnt: nothing changed
    udev_enumerate_add_match_subsystem(en, "usb");
    udev_enumerate_add_match_property(en, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(en);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en)) {
      udev_device* dev = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
      // The device may have left between the scan and this lookup.
      if (!dev) continue;
      UsbBusEntry e;
      e.portPath = udev_device_get_sysname(dev);
      e.deviceNumber = static_cast<unsigned>(std::strtoul(Attribute(dev, "devnum").c_str(), nullptr, 10));
      e.vendorId = HexAttribute(dev, "idVendor");
      e.productId = HexAttribute(dev, "idProduct");
      e.serial = Attribute(dev, "serial");
      udev_device_unref(dev);
      out.push_back(std::move(e));
    }
    udev_enumerate_unref(en);
    return out;
  }

  udev* m_udev = nullptr;
  int m_timer = -1;
  std::vector<UsbBusEntry> m_last;
};

}  // namespace

std::unique_ptr<UsbHotplugMonitor> CreateBusScanMonitor(std::string* error) {
  auto monitor = std::make_unique<BusScanMonitor>();
  std::string why;
  if (!monitor->Start(&why)) {
    // The caller may pass no `error`, while Start writes to its argument unchecked, hence the
    // local string.
    if (error) *error = why;
    return nullptr;
  }
  return monitor;
}
