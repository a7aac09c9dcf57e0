#pragma once
// The 16-byte DFU file suffix at the end of every download file (USB DFU 1.1):
// bcdDevice, idProduct, idVendor (0xFFFF = any), bcdDFU, 'U','F','D', bLength 16, dwCRC.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

constexpr size_t kDfuSuffixLength = 16;

struct DfuSuffix {
  uint16_t bcdDevice = 0xFFFF;
  uint16_t idProduct = 0xFFFF;
  uint16_t idVendor = 0xFFFF;
  uint16_t bcdDFU = 0x0100;
  uint32_t crc = 0;
};

// Reflected CRC-32 (0xEDB88320, initial 0xFFFFFFFF) without the final inversion.
uint32_t DfuCrc(const uint8_t* data, size_t length, uint32_t crc = 0xFFFFFFFF);

// The suffix of a download file; nullopt when the file is shorter than a suffix or
// the signature "UFD" with bLength 16 is missing.
std::optional<DfuSuffix> ReadDfuSuffix(const uint8_t* data, size_t length);

// True when the stored dwCRC matches the bytes before it.
bool DfuSuffixCrcMatches(const uint8_t* data, size_t length);

// Appends a suffix to `file`, computing its CRC over everything before the CRC field.
void AppendDfuSuffix(std::vector<uint8_t>& file, uint16_t bcdDevice, uint16_t idProduct, uint16_t idVendor);
