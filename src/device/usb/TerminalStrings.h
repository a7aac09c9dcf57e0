#pragma once
// Where a terminal keeps what the wizard reads beyond its standard strings: vendor string
// descriptors at fixed indexes. 0xF0 holds "LDR=<loader BCD, 4 hex digits>;MDL=<model>",
// and for terminals that count their versions in three parts "FW3=a.b.c;LDR3=a.b.c";
// 0xF1 and 0xF2 hold the device information text, one after the other, with every
// UTF-16 code unit standing for one byte (Latin-1), since that text carries 0xD7.
// A terminal without them stalls the request; the values that mean none are used then.
#include <array>
#include <cstdint>
#include <string>

#include "device/DeviceLibrary.h"

constexpr uint8_t kVendorInfoStringIndex = 0xF0;
constexpr uint8_t kDeviceInfoStringIndex = 0xF1;
constexpr uint8_t kDeviceInfoStringCount = 2;
// A string descriptor holds at most 126 UTF-16 code units.
constexpr size_t kStringDescriptorMaxChars = 126;

// The library's value for a three-part version: bit 24 set, then major, minor, build.
constexpr uint32_t kThreePartFlag = 0x1000000;

struct TerminalVendorInfo {
  uint16_t loaderBcd = 0;  // 0 = none
  uint32_t model = 0;      // 0 = none
  uint32_t firmware3 = 0;  // three-part values with kThreePartFlag; 0 = none
  uint32_t loader3 = 0;
  std::array<uint8_t, kDeviceInfoSize> deviceInfo{};
};

std::string FormatVendorInfoString(uint16_t loaderBcd, uint32_t model, const std::string& firmware3 = "",
                                   const std::string& loader3 = "");
// Reads "LDR=xxxx;MDL=nnn;FW3=a.b.c;LDR3=a.b.c" (any part may be missing) into `info`.
void ParseVendorInfoString(const std::string& text, TerminalVendorInfo& info);
