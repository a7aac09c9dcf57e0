#pragma once
// The seam between the DFU host and the bus: enumeration, opening, control transfers,
// reset and time. LibusbTransport is the real one; tests put an in-process device
// behind it, so every line of DFU logic above it runs the same in both.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/usb/DfuProtocol.h"
#include "device/usb/ListedStrings.h"

// Transfer results below zero; the numbers follow libusb's so that the real transport
// passes them through unchanged.
enum UsbError : int {
  kUsbErrorIo = -1,
  kUsbErrorAccess = -3,
  kUsbErrorNoDevice = -4,
  kUsbErrorNotFound = -5,
  kUsbErrorBusy = -6,
  kUsbErrorTimeout = -7,
  kUsbErrorPipe = -9,  // the device stalled the request
  kUsbErrorOther = -99,
};

const char* UsbErrorName(int error);

// What the descriptors tell about a device, read without opening it.
struct UsbDeviceRef {
  uint8_t busNumber = 0;
  uint8_t address = 0;
  std::string portPath;  // "1-1.2": bus and hub ports; survives re-enumeration
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t bcdDevice = 0;
  uint8_t maxPacketSize0 = 64;
  uint8_t manufacturerIndex = 0;
  uint8_t productIndex = 0;
  uint8_t serialIndex = 0;
  bool hasDfu = false;  // a DFU interface with its functional descriptor
  uint8_t dfuInterface = 0;
  uint8_t dfuAltSetting = 0;
  uint8_t dfuProtocol = 0;  // dfu::kProtocolRuntime or dfu::kProtocolDfuMode
  dfu::FunctionalDescriptor functional;
  // Tells this enumeration of the device from every other, also one that got the same
  // address after the bus's addresses wrapped; 0 where the transport cannot tell.
  uint64_t enumeration = 0;
};

// An opened device.
class UsbLink {
 public:
  virtual ~UsbLink() = default;
  // One control transfer: the number of data bytes moved, or a UsbError.
  virtual int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                      uint16_t length, uint32_t timeoutMs) = 0;
  // Claims the interface (detaching a kernel driver) and selects the alternate setting.
  virtual int ClaimInterface(uint8_t interfaceNumber, uint8_t altSetting) = 0;
  // A USB reset; the device may re-enumerate and this link then goes stale.
  virtual int ResetDevice() = 0;
};

class UsbTransport {
 public:
  virtual ~UsbTransport() = default;
  // Devices carrying the vendor id, in bus order.
  virtual std::vector<UsbDeviceRef> Scan(uint16_t vendorId) = 0;
  // nullptr and a UsbError in `error` when the device cannot be opened.
  virtual std::unique_ptr<UsbLink> Open(const UsbDeviceRef& device, int* error) = 0;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
  // Whether the device could be opened now: 0 or the UsbError an Open would give. Where the
  // transport can tell without opening it, the device (perhaps in another program's
  // download) is not touched.
  virtual int OpenError(const UsbDeviceRef& device) {
    int error = 0;
    Open(device, &error);
    return error;
  }
  // The manufacturer, product and serial number strings as the system read them from the
  // device when it enumerated, so that a listing sends the device no request of its own
  // (it may be in the middle of another program's download). Nullopt where the transport
  // keeps no such copy, it lacks one of the device's strings, or the device has gone.
  virtual std::optional<ListedStrings> KernelStrings(const UsbDeviceRef&) { return std::nullopt; }

  // What ListTerminals (UsbTerminal.h) read from the devices of known enumeration.
  ListedStringsByEnumeration listed;
};
