// The udev side of hot-plug: usb_device add and remove events.
#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/usb/UsbHotplug.h"

namespace {

// One deleter serves every libudev type used here, with the overload chosen by the pointer's type.
struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::string Text(const char* s) {
  return s ? std::string(s) : std::string();
}

// PRODUCT is "vid/pid/bcd" in hex without padding, present in add and remove events alike.
bool ReadIds(udev_device* dev, uint16_t* vendorId, uint16_t* productId) {
  // "1a2/b/100" gives vendor 0x01a2 and product 0x000b; the third part is not read.
  unsigned vid = 0;
  unsigned pid = 0;
  if (const char* product = udev_device_get_property_value(dev, "PRODUCT");
      product && std::sscanf(product, "%x/%x", &vid, &pid) == 2) {
  } else {
    // Without a usable PRODUCT, the properties from udev's own database are tried. When one of
    // them is missing too, the result is false and Drain drops the event.
    const char* v = udev_device_get_property_value(dev, "ID_VENDOR_ID");
    const char* p = udev_device_get_property_value(dev, "ID_MODEL_ID");
    if (!v || !p) return false;
    vid = static_cast<unsigned>(std::strtoul(v, nullptr, 16));
    pid = static_cast<unsigned>(std::strtoul(p, nullptr, 16));
  }
  *vendorId = static_cast<uint16_t>(vid);
  *productId = static_cast<uint16_t>(pid);
  return true;
}

std::string SerialOf(udev_device* dev) {
  // The device's own sysfs attribute comes first; udev's property is the fallback, and a device
  // with neither gets an empty serial.
  if (const char* s = udev_device_get_sysattr_value(dev, "serial")) return s;
  return Text(udev_device_get_property_value(dev, "ID_SERIAL_SHORT"));
}

// Reports add and remove events from udev's netlink socket. m_serials remembers the serial of the
// device at each port, filled at start and on each arrival, so that a removal can still name the
// device.
class UdevHotplugMonitor : public UsbHotplugMonitor {
 public:
  bool Start(std::string* error) {
    m_udev.reset(udev_new());
    if (!m_udev) return *error = "udev is not available", false;
    // "udev" asks for events that the daemon sends after it has applied its rules, not the
    // kernel's raw ones, so the properties it adds are present.
    m_monitor.reset(udev_monitor_new_from_netlink(m_udev.get(), "udev"));
    if (!m_monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor.get(), "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(m_monitor.get()) < 0)
      return *error = "cannot listen to udev events", false;
    // Comes after receiving is enabled: a device plugged in meanwhile is still delivered as an
    // event, and at worst its serial is stored twice. In the opposite order it could be missed.
    RememberPresentSerials();
    return true;
  }

  int Fd() const override { return udev_monitor_get_fd(m_monitor.get()); }

  std::vector<UsbHotplugEvent> Drain() override {
    std::vector<UsbHotplugEvent> out;
    // Runs until the monitor has no further event to give; each device is released at the end of
    // its round.
    while (UdevPtr<udev_device> dev{udev_monitor_receive_device(m_monitor.get())}) {
      const std::string action = Text(udev_device_get_action(dev.get()));
      // Other actions, such as bind or change, concern a device that is already there and would
      // count it again.
      if (action != "add" && action != "remove") continue;
      UsbHotplugEvent e;
      e.arrival = action == "add";
      if (!ReadIds(dev.get(), &e.vendorId, &e.productId)) continue;
      e.portPath = Text(udev_device_get_sysname(dev.get()));
      // Sysfs is gone at removal: the serial seen at arrival names the device then.
      if (e.arrival) {
        e.serial = SerialOf(dev.get());
        m_serials[e.portPath] = e.serial;
      } else {
        e.serial = Text(udev_device_get_property_value(dev.get(), "ID_SERIAL_SHORT"));
        if (auto it = m_serials.find(e.portPath); it != m_serials.end()) {
          // A serial carried by the event itself wins over the remembered one.
          if (e.serial.empty()) e.serial = it->second;
          // Forgotten now, so that the next device on this port cannot inherit the serial.
          m_serials.erase(it);
        }
      }
      out.push_back(std::move(e));
    }
    return out;
  }

 private:
  void RememberPresentSerials() {
    UdevPtr<udev_enumerate> en{udev_enumerate_new(m_udev.get())};
    if (!en) return;
    udev_enumerate_add_match_subsystem(en.get(), "usb");
    udev_enumerate_add_match_property(en.get(), "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(en.get());
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
      UdevPtr<udev_device> dev{udev_device_new_from_syspath(m_udev.get(), udev_list_entry_get_name(entry))};
      // Devices plugged in before the start send no add event, so without this their removal could
      // lack a serial.
      if (dev) m_serials[Text(udev_device_get_sysname(dev.get()))] = SerialOf(dev.get());
    }
  }

  // Declared before the monitor and so released after it.
  UdevPtr<udev> m_udev;
  UdevPtr<udev_monitor> m_monitor;
  std::map<std::string, std::string> m_serials;  // by port path
};

}  // namespace

// Tells whether a monitor on the "udev" source can expect events, since the daemon is what sends
// them. Failing to get a udev context or queue counts as not running.
bool UdevDaemonRunning() {
  UdevPtr<udev> u{udev_new()};
  if (!u) return false;
  udev_queue* queue = udev_queue_new(u.get());
  if (!queue) return false;
  const bool active = udev_queue_get_udev_is_active(queue) != 0;  // its control socket is there
  udev_queue_unref(queue);
  return active;
}

std::unique_ptr<UsbHotplugMonitor> CreateUdevHotplugMonitor(std::string* error) {
  auto monitor = std::make_unique<UdevHotplugMonitor>();
  std::string why;
  if (!monitor->Start(&why)) {
    if (error) *error = why;
    return nullptr;
  }
  return monitor;
}
