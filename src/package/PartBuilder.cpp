#include "package/PartBuilder.h"

#include <algorithm>
#include <cstring>

#include "base/Versions.h"
#include "package/DfuSuffix.h"
#include "package/PartHeader.h"

namespace {

// Overwrites bytes in place, lowest first, and never grows the vector: offset + 4 must lie within
// it.
void PutLe32(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutLe16(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
  file[offset] = static_cast<uint8_t>(value);
  file[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

bool CheckSpec(const PartSpec& spec, std::string* error) {
  if (spec.form == PartHeaderForm::Versioned) {
    if (!VersionedHeaderLayout(spec.kind)) return Fail(error, "a versioned header is of kind 1 or 2");
    // The OR exceeds 24 bits exactly when one of the two versions does, so a single comparison
    // covers both.
    if ((spec.fwVersion | spec.loaderVersion) > 0xFFFFFF)
      return Fail(error, "versions have three parts below 256");
    if (spec.targets.size() > kTargetListMax) return Fail(error, "at most 8 targets");
    if (std::find(spec.targets.begin(), spec.targets.end(), 0u) != spec.targets.end()) {
      return Fail(error, "a target of 0 would end the target list");
    }
  } else {
    if (spec.olderPlace != 0 && spec.olderPlace != 1) return Fail(error, "older versions lie at 224 or 352");
    // The BCD test sees only the low 16 bits, so the range needs its own comparison: 0x10312 would
    // otherwise be tested as 0x0312.
    if (!IsBcdWord(static_cast<uint16_t>(spec.fwVersion)) || spec.fwVersion > 0xFFFF ||
        !IsBcdWord(static_cast<uint16_t>(spec.loaderVersion)) || spec.loaderVersion > 0xFFFF) {
      return Fail(error, "an older header holds BCD words");
    }
    if (!spec.targets.empty() || spec.deviceNumber != 0) {
      return Fail(error, "an older header has no device number or targets");
    }
  }
  if (spec.descriptor) {
    const std::string& d = *spec.descriptor;
    // One byte of the 63-byte area is kept for the closing "(".
    if (d.size() > kDescriptorArea - 1) return Fail(error, "a descriptor has at most 62 characters");
    // ReadDescriptor would stop at an inner "(" and return a shortened text, and at a zero byte it
    // would return none.
    if (d.find('(') != std::string::npos || d.find('\0') != std::string::npos) {
      return Fail(error, "a descriptor holds no \"(\" and no zero byte");
    }
  }
  return true;
}

}  // namespace

bool BuildDownloadFile(const PartSpec& spec, std::vector<uint8_t>* file, std::string* error) {
  if (!CheckSpec(spec, error)) return false;
  // The zero fill matters: unused target slots stay 0, which ends the list for the reader.
  std::vector<uint8_t> out(kBuiltHeaderSize, 0);
  if (spec.form == PartHeaderForm::Versioned) {
    const VersionedLayout layout = *VersionedHeaderLayout(spec.kind);
    // Byte 2 set to 1 marks the header as versioned and the low half of byte 1 holds the kind;
    // kind 2 gives 0x00010200, stored as 00 02 01 00.
    PutLe32(out, 0, 0x00010000u | static_cast<uint32_t>(spec.kind) << 8);
    PutLe32(out, layout.loader, spec.loaderVersion);
    PutLe32(out, layout.firmware, spec.fwVersion);
    PutLe32(out, layout.deviceNumber, spec.deviceNumber);
    for (size_t i = 0; i < spec.targets.size(); ++i) PutLe32(out, layout.targetList + 4 * i, spec.targets[i]);
  } else {
    const size_t offset = spec.olderPlace == 0 ? 224 : 352;
    // The place goes into bits 4 to 7, so place 1 gives 0x10. Byte 2 stays 0, which marks the
    // header as older.
    PutLe32(out, 0, static_cast<uint32_t>(spec.olderPlace) << 4);
    PutLe16(out, offset, spec.fwVersion);
    PutLe16(out, offset + 2, spec.loaderVersion);
  }
  if (spec.descriptor) {
    std::memcpy(out.data() + kDescriptorOffset, spec.descriptor->data(), spec.descriptor->size());
    out[kDescriptorOffset + spec.descriptor->size()] = '(';
  }
  out.insert(out.end(), spec.payload.begin(), spec.payload.end());
  // The suffix must come last, since ReadDownloadVersions finds bcdDevice by counting 16 bytes
  // back from the end.
  AppendDfuSuffix(out, spec.bcdDevice, spec.idProduct, spec.idVendor);
  *file = std::move(out);
  return true;
}

std::vector<uint8_t> GeneratePayload(size_t size, uint32_t seed) {
  std::vector<uint8_t> payload(size);
  // The state must never be 0, or every later value would be 0 too. The seed reaches only the low
  // 32 bits, so the upper half of the constant always survives.
  uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t i = 0; i < size; i += 8) {
    // xorshift64*: fast, and good enough to defeat compression.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t value = state * 0x2545F4914F6CDD1Dull;
    // The last value is cut to what is left: a size of 20 takes 8, 8 and 4 bytes.
    std::memcpy(payload.data() + i, &value, std::min<size_t>(8, size - i));
  }
  return payload;
}
