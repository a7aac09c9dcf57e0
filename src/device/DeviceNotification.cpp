/*
 * Builds and parses the device-interface record byte by byte, so neither the machine's byte order
 * nor alignment matters. MakeInterfaceRecord and ReadInterfaceRecord use the same offsets, and
 * GuidToBytes and BytesToGuid undo each other's byte order, so a class read back has its digits in
 * upper case.
 */
#include "device/DeviceNotification.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" to the 16-byte GUID layout (first three
// fields little-endian, as the platform stores them).
void GuidToBytes(const std::string& text, uint8_t* out) {
  std::string hex;
  for (char c : text)
    if (HexValue(c) >= 0) hex += c;
  std::memset(out, 0, 16);
  // Other than 32 hex digits leaves the zeros set above: a malformed class gives an all-zero GUID,
  // not a failure.
  if (hex.size() != 32) return;
  uint8_t raw[16];
  for (int i = 0; i < 16; ++i)
    raw[i] = static_cast<uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
  // Reverses each of the first three fields: text starting 50DD5230 is stored as 30 52 DD 50.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out[i] = raw[order[i]];
}

std::string BytesToGuid(const uint8_t* b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return buf;
}

}  // namespace

std::vector<uint8_t> MakeInterfaceRecord(const std::string& interfaceClass, const std::string& name,
                                         uint32_t deviceType) {
  // The extra byte is the name's NUL: a name of 10 characters gives 28 + 10 + 1 = 39 bytes.
  std::vector<uint8_t> record(kInterfaceNameOffset + name.size() + 1, 0);
  PutU32(record, 0, static_cast<uint32_t>(record.size()));
  PutU32(record, 4, deviceType);
  GuidToBytes(interfaceClass, record.data() + 12);
  std::memcpy(record.data() + kInterfaceNameOffset, name.data(), name.size());
  return record;
}

std::optional<InterfaceRecordView> ReadInterfaceRecord(const uint8_t* record, size_t length) {
  if (record == nullptr || length < 12) return std::nullopt;
  InterfaceRecordView view;
  view.size = GetU32(record);
  view.deviceType = GetU32(record + 4);
  // With 12 to 27 bytes only size and type are read; class and name stay empty.
  if (length >= kInterfaceNameOffset) {
    view.interfaceClass = BytesToGuid(record + 12);
    const char* name = reinterpret_cast<const char*>(record + kInterfaceNameOffset);
    const size_t room = length - kInterfaceNameOffset;
    // Bounded by the length passed in, not by the record's own size field.
    view.name.assign(name, strnlen(name, room));
  }
  return view;
}

std::string UsbInterfaceName(uint16_t vendorId, uint16_t productId, const std::string& instance) {
  char head[64];
  std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%04x&pid_%04x#", vendorId, productId);
  return std::string(head) + instance + "#" + "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}
