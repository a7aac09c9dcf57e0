#pragma once
// Readers of the terminal's device information text, the 130-byte buffer filled by
// GetwBCDDeviceFWVersion. The text ends at its first NUL or at the end of the buffer;
// nothing past `size` is ever read.
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/DeviceLibrary.h"

using DeviceInfoBuffer = std::array<uint8_t, kDeviceInfoSize>;

// True when the second vendor's name "wobrax" (any letter case) starts at one of the
// positions 17 to 128.
bool IsSecondVendorDevice(const uint8_t* info, size_t size);
inline bool IsSecondVendorDevice(const DeviceInfoBuffer& info) {
  return IsSecondVendorDevice(info.data(), info.size());
}

// The five-digit device number at positions 68 to 72 of a text that starts with "F",
// is 73 to 129 characters long and holds 0xD7 at position 17.
// 0 with *number set; -2 when position 17 is not 0xD7; -1 for any other failure.
int ReadDeviceNumber(const uint8_t* info, size_t size, uint32_t* number);
inline int ReadDeviceNumber(const DeviceInfoBuffer& info, uint32_t* number) {
  return ReadDeviceNumber(info.data(), info.size(), number);
}

// The older model's mark: a non-empty text with "9" at position 10 and a blank at 11.
bool HasOlderModelMark(const DeviceInfoBuffer& info);
