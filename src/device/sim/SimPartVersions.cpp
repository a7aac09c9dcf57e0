#include "device/sim/SimPartVersions.h"

namespace {

uint32_t LittleEndian(const std::vector<uint8_t>& data, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t(data[at + i]) << (8 * i);
  return value;
}

std::optional<uint32_t> Field(const std::vector<uint8_t>& data, size_t at, size_t width) {
  if (at + width > data.size()) return std::nullopt;
  const uint32_t value = LittleEndian(data, at, width);
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

SimPartVersions ReadSimPartVersions(const std::vector<uint8_t>& data) {
  SimPartVersions versions;
  if (data.size() < 4) return versions;
  const uint32_t header = LittleEndian(data, 0, 4);
  if ((header >> 16 & 0xFF) == 1) {
    const uint32_t kind = header >> 8 & 0xF;
    if (kind != 1 && kind != 2) return versions;
    const size_t base = kind == 1 ? 348 : 604;
    auto threePart = [](std::optional<uint32_t> v) -> std::optional<uint32_t> {
      if (!v || (*v & 0xFFFFFF) == 0) return std::nullopt;
      return (*v & 0xFFFFFF) | 0x1000000;
    };
    versions.loader = threePart(Field(data, base, 4));
    versions.fw = threePart(Field(data, base + 4, 4));
    return versions;
  }
  const size_t base = (header >> 4 & 0xF) != 0 ? 352 : 224;
  versions.fw = Field(data, base, 2);
  versions.loader = Field(data, base + 2, 2);
  return versions;
}
