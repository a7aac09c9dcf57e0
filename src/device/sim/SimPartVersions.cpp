/*
 * Reads the firmware and loader versions out of a part's header and puts them into the library's
 * form.
 */
#include "device/sim/SimPartVersions.h"

#include "package/PartHeader.h"

SimPartVersions ReadSimPartVersions(const std::vector<uint8_t>& data) {
  SimPartVersions versions;
  PartHeaderInfo header;
  if (ReadPartHeader(data.data(), data.size(), &header) != 0) return versions;
  // The library reports three-part versions with bit 24 set.
  const uint32_t mask = header.versioned ? 0xFFFFFF : 0xFFFF;
  const uint32_t mark = header.versioned ? 0x1000000 : 0;
  // Zero is tested before the mark is added, which would hide it; a versioned 0x010203 becomes
  // 0x1010203.
  if ((header.fwValue & mask) != 0) versions.fw = (header.fwValue & mask) | mark;
  if ((header.loaderValue & mask) != 0) versions.loader = (header.loaderValue & mask) | mark;
  return versions;
}
