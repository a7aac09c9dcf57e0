#pragma once
// One terminal on the bus as the library lists it: its descriptors, its strings, and the
// identity by which the wizard names it (device ID) and finds it again after it left the
// bus and came back (serial number, else the port it is plugged into).
#include <optional>
#include <string>
#include <vector>

#include "device/usb/TerminalStrings.h"
#include "device/usb/UsbTransport.h"

struct UsbTerminal {
  UsbDeviceRef ref;
  int openError = 0;  // UsbError when the strings could not be read
  std::string manufacturer;
  std::string product;
  std::string serial;
  // Read while it runs its DFU loader (when asked): the loader's own account of the
  // versions, from which the terminal is described there.
  TerminalVendorInfo dfuVendor;

  bool InDfuMode() const { return ref.hasDfu && ref.dfuProtocol == dfu::kProtocolDfuMode; }
};

constexpr uint32_t kStringTimeoutMs = 1000;

// A string descriptor in the device's first language. Code units above 0xFF become '?'
// unless `latin1` keeps the low byte of each, as the device information needs.
std::optional<std::string> ReadStringDescriptor(UsbLink& link, uint8_t index, bool latin1 = false);
// The text of a string descriptor (its length byte, its type, then UTF-16LE) as UTF-8, or
// byte for byte with `latin1`.
std::string StringDescriptorText(const uint8_t* descriptor, size_t size, bool latin1 = false);

// Opens each device with the vendor id and reads its strings; `describeDfuMode` also reads
// the vendor strings of those in DFU mode (for their description), which finding a
// terminal again does not need. A device of known enumeration (UsbDeviceRef) is opened and
// read once per enumeration: later listings take its strings from `transport.listed`.
std::vector<UsbTerminal> ListTerminals(UsbTransport& transport, uint16_t vendorId,
                                       bool describeDfuMode = false);

// The vendor strings of an opened terminal; the values that mean none where it has none.
// `complete` (when given) says whether its vendor string could be read.
TerminalVendorInfo ReadVendorInfo(UsbLink& link, bool* complete = nullptr);

// Manufacturer and product, or a placeholder that says why they are missing. In DFU mode
// the text names the mode, and states the versions (loader first) when the loader tells
// them in three parts and the product text does not already.
std::string TerminalDescription(const UsbTerminal& terminal);

// Serial-less devices get an instance part built from the port path; it holds "&" like
// the platform's generated instance parts, and so does not clash with a serial.
std::string PortInstance(const std::string& portPath);
// The device ID: the serial number (at most 16 characters) or one derived from the port.
std::string TerminalId(const std::string& serial, const std::string& portPath);
inline std::string TerminalId(const UsbTerminal& t) {
  return TerminalId(t.serial, t.ref.portPath);
}
// The instance part of the terminal's interface name.
std::string TerminalInstance(const std::string& serial, const std::string& portPath);

// Device IDs are compared without regard to letter case.
bool SameId(const std::string& a, const std::string& b);
// The same physical terminal, possibly in the other mode: by serial where both tell one
// (two serials that differ are two terminals, whatever their port), else by port path.
// Never by vendor and product id: identical terminals share them.
bool SameTerminal(const UsbTerminal& a, const UsbTerminal& b);
