#pragma once
// A USB terminal as an emulated bus sees it: what it answers to each control transfer, when
// it leaves the bus to come back (after DETACH, a reset or manifestation), and what sysfs
// shows of it. The DFU device engine plays one; a recording of a real terminal replays one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UsbSetup {
  uint8_t requestType = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
};
UsbSetup ParseSetup(const uint8_t* packet);

class EmulatedTerminal {
 public:
  virtual ~EmulatedTerminal() = default;
  // One control transfer: `data` holds the OUT data or takes the IN data (setup.length
  // bytes). The number of bytes moved, or -1 for a stall.
  virtual int Control(const UsbSetup& setup, uint8_t* data) = 0;
  // A USB reset from the host.
  virtual void BusReset() = 0;
  // The device has left the bus by itself or through a reset and is to come back.
  virtual bool WantsReenumeration() const = 0;
  // Called by the bus when it has re-added the device.
  virtual void Reenumerate() = 0;
  virtual uint16_t VendorId() const = 0;
  virtual uint16_t ProductId() const = 0;
  virtual uint16_t BcdDevice() const = 0;
  virtual std::string Serial() const = 0;  // empty: none
  // Device descriptor followed by the configuration, as sysfs holds them.
  virtual std::vector<uint8_t> Descriptors() const = 0;
  // The manufacturer, product and serial number strings as the kernel shows them in sysfs
  // once it has read them at enumeration (UTF-8; empty: the device has none). Nullopt:
  // sysfs shows only the serial number, so a host reads the strings from the device (a
  // recording made so replays the requests it recorded).
  struct KernelStrings {
    std::string manufacturer, product, serial;
  };
  virtual std::optional<KernelStrings> SysfsStrings() const { return std::nullopt; }
};
