#pragma once
// The part header at the start of every download file, and the version texts made from
// it. Free functions over plain inputs; the dialog members that use them are in
// PartHeaderMembers.cpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/PpuTypes.h"

// Result of a reader called without its data or an output.
constexpr uint32_t kPartHeaderMissingArgument = 0xFFFFFFFF;
// Platform codes passed on by ReadDownloadVersions.
constexpr uint32_t kPartErrorBadSize = 1006;
constexpr uint32_t kPartErrorBadData = 13;

constexpr size_t kDescriptorOffset = 528;
constexpr size_t kDescriptorArea = 63;
constexpr size_t kTargetListMax = 8;

// Where the fields of a versioned header of kind 1 or 2 lie.
struct VersionedLayout {
  size_t loader;
  size_t firmware;
  size_t deviceNumber;
  size_t targetList;
};
std::optional<VersionedLayout> VersionedHeaderLayout(int kind);

// Smallest part that holds every field its header names: the version words of an older
// header; for a versioned header its fields, the whole target list and the descriptor area.
size_t MinimumPartLength(uint32_t headerWord);

struct PartHeaderInfo {
  uint32_t headerWord = 0;
  bool versioned = false;  // byte 2 of the header word is 1
  int kind = 0;            // versioned header: 1 or 2
  uint32_t fwValue = 0;    // BCD word (older header) or three-part version
  uint32_t loaderValue = 0;
  std::string fwText;  // FormatBcdText (older) or FormatVersion3 (versioned)
  std::string loaderText;
  // Versioned header only:
  uint32_t deviceNumber = 0;
  std::array<uint32_t, kTargetListMax + 1> targetList{};  // ends with 0
  std::optional<std::string> descriptor;                  // none without "(" in the area
  bool crossCert = false;                                 // the descriptor names a cross-certificate list
  std::optional<std::string> crossVersion;                // text after the descriptor's last "V"
  std::string infoText;                                   // row 5 text of a cross-certificate list
};

// Reads the part header of `data`. 0; UPG_ERR_FIRMWARE_FORMAT for a versioned header of
// another kind than 1 or 2, or for a part too short for the fields its header names;
// kPartHeaderMissingArgument without data or output.
uint32_t ReadPartHeader(const uint8_t* data, size_t length, PartHeaderInfo* header);

// The descriptor in the 63 bytes at 528: the text before the first "(", ended earlier by
// a zero byte; none without a "(" (or when the area lies beyond the data).
std::optional<std::string> ReadDescriptor(const uint8_t* data, size_t length);

// Row 5 for a cross-certificate descriptor: "Cross Zertifikate Version: ", the version
// after the last capital "V" (when it is not the last character) and "PU", "TU" or "?".
struct CrossCertText {
  std::optional<std::string> version;
  std::string infoText;
};
bool DescriptorNamesCrossList(const std::string& descriptor);
CrossCertText ComposeCrossCertText(const std::string& descriptor);

// Firmware and loader BCD words of a download file for terminals with BCD versions:
// firmware from the DFU suffix's bcdDevice, loader from the older header (0 when absent
// or invalid). 0, 1006 for 16 bytes of data or fewer, 13 for a firmware word that is no
// BCD word.
uint32_t ReadDownloadVersions(const PpuEntry* entry, uint16_t* fw, uint16_t* loader);

// The older header's loader word (bits 4 to 7 of the header word: 0 at 226, 1 at 354),
// without a BCD test; 0 for other places or when the data is too short.
uint16_t OlderHeaderLoaderWord(const PpuEntry& entry);

// Byte 2 of the header word of a "Firmware" entry (1 = versioned header), else 0xFF.
uint8_t FirmwareHeaderFormat(const PpuEntry* entry);

// The first entry of the given catalog type in an installation list; null when none.
const PpuEntry* FirstEntryOfType(const PpuEntryNode* list, const std::string& type);

uint16_t ReadLe16(const uint8_t* data);
uint32_t ReadLe32(const uint8_t* data);

// Row 5 form of a BCD word in an older header: "V %x.%x " (0x0312 gives "V 3.12 "). The
// other text forms are those of device/Versions.h.
std::string EntryVersionText(uint16_t word);
