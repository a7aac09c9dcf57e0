#pragma once
// The versions a download file brings, as the terminal reports them once it is installed.
#include <cstdint>
#include <optional>
#include <vector>

struct SimPartVersions {
  std::optional<uint32_t> fw;      // library form: three-part with bit 24, or a BCD word
  std::optional<uint32_t> loader;  // absent: the part leaves that version as it was
};

// Versioned header (byte 2 = 1) of kind 1 or 2: three-part values at 352/348 or 608/604.
// Older header: BCD words at 224/226, or 352/354 when bits 4-7 of the header word are set.
// A zero value, an unknown kind or too little data leaves the version absent.
SimPartVersions ReadSimPartVersions(const std::vector<uint8_t>& data);
