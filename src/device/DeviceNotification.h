#pragma once
// The device-interface broadcast record: total size (32-bit), device type (32-bit,
// 5 = device interface), a reserved word, the interface class (16 bytes), and the
// NUL-terminated interface name from byte 28 on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr uint32_t kDbtDeviceArrival = 0x8000;
constexpr uint32_t kDbtDeviceRemoveComplete = 0x8004;
constexpr uint32_t kDbtDevtypDeviceInterface = 5;
constexpr size_t kInterfaceNameOffset = 28;

constexpr const char* kGuidSmartCardReader = "{50DD5230-BA8A-11D1-BF5D-0000F805F530}";
constexpr const char* kGuidUsbDevice = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

struct InterfaceRecordView {
  uint32_t size = 0;
  uint32_t deviceType = 0;
  std::string interfaceClass;  // "{XXXXXXXX-...}" upper case
  std::string name;            // up to the first NUL or the end of the buffer
};

// Builds a record for the given class and interface name (size field = bytes used).
std::vector<uint8_t> MakeInterfaceRecord(const std::string& interfaceClass, const std::string& name,
                                         uint32_t deviceType = kDbtDevtypDeviceInterface);

// Reads a record without ever reading past `length`; nullopt when shorter than the fixed part.
std::optional<InterfaceRecordView> ReadInterfaceRecord(const uint8_t* record, size_t length);

// The interface name a USB device gets: \\?\usb#vid_XXXX&pid_YYYY#<instance>#{usb class guid}
std::string UsbInterfaceName(uint16_t vendorId, uint16_t productId, const std::string& instance);
