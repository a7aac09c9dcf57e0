#include "package/DfuSuffix.h"

#include <libdeflate.h>

namespace {

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// The common CRC-32 (libdeflate's, carry-less multiplication where the processor has it)
// is the same polynomial with the inversion on both ends, so the DFU form is its
// complement, carried through by complementing the running value on the way in.
uint32_t DfuCrc(const uint8_t* data, size_t length, uint32_t crc) {
  if (data == nullptr || length == 0) return crc;
  return ~libdeflate_crc32(~crc, data, length);
}

std::optional<DfuSuffix> ReadDfuSuffix(const uint8_t* data, size_t length) {
  if (data == nullptr || length < kDfuSuffixLength) return std::nullopt;
  const uint8_t* s = data + length - kDfuSuffixLength;
  if (s[8] != 'U' || s[9] != 'F' || s[10] != 'D' || s[11] != kDfuSuffixLength) return std::nullopt;
  DfuSuffix suffix;
  suffix.bcdDevice = U16(s);
  suffix.idProduct = U16(s + 2);
  suffix.idVendor = U16(s + 4);
  suffix.bcdDFU = U16(s + 6);
  suffix.crc = uint32_t(s[12]) | uint32_t(s[13]) << 8 | uint32_t(s[14]) << 16 | uint32_t(s[15]) << 24;
  return suffix;
}

bool DfuSuffixCrcMatches(const uint8_t* data, size_t length) {
  const std::optional<DfuSuffix> suffix = ReadDfuSuffix(data, length);
  return suffix && DfuCrc(data, length - 4) == suffix->crc;
}

void AppendDfuSuffix(std::vector<uint8_t>& file, uint16_t bcdDevice, uint16_t idProduct, uint16_t idVendor) {
  const uint16_t fields[4] = {bcdDevice, idProduct, idVendor, 0x0100};
  for (uint16_t f : fields) {
    file.push_back(static_cast<uint8_t>(f));
    file.push_back(static_cast<uint8_t>(f >> 8));
  }
  file.insert(file.end(), {'U', 'F', 'D', static_cast<uint8_t>(kDfuSuffixLength)});
  const uint32_t crc = DfuCrc(file.data(), file.size());
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}
