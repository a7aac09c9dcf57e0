#include "package/PartHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/ResultCodes.h"
#include "base/Versions.h"

namespace {

constexpr size_t kOlderPlaceLow = 224;
constexpr size_t kOlderPlaceHigh = 352;

int Byte(uint32_t value, int index) {
  return static_cast<int>((value >> (8 * index)) & 0xFF);
}

bool IsVersioned(uint32_t headerWord) {
  return Byte(headerWord, 2) == 1;
}

// Any place other than 0 is read at 352 here, whereas OlderHeaderLoaderWord accepts only 0 and 1.
size_t OlderVersionOffset(uint32_t headerWord) {
  return ((headerWord >> 4) & 0xF) != 0 ? kOlderPlaceHigh : kOlderPlaceLow;
}

std::string ToLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The caller must have checked the length against MinimumPartLength.
void ReadVersioned(const uint8_t* data, const VersionedLayout& layout, PartHeaderInfo& h) {
  h.fwValue = ReadLe32(data + layout.firmware);
  h.loaderValue = ReadLe32(data + layout.loader);
  h.fwText = FormatVersion3(h.fwValue);
  h.loaderText = FormatVersion3(h.loaderValue);
  h.deviceNumber = ReadLe32(data + layout.deviceNumber);
  // The array has nine slots and at most eight are filled, so even a full list still ends with 0.
  for (size_t i = 0; i < kTargetListMax; ++i) {
    const uint32_t target = ReadLe32(data + layout.targetList + 4 * i);
    if (target == 0) break;
    h.targetList[i] = target;
  }
}

}  // namespace

// The values follow the member order of VersionedLayout: loader, firmware, device number, target
// list. Kind 2 has the same fields 256 bytes further on.
std::optional<VersionedLayout> VersionedHeaderLayout(int kind) {
  if (kind == 1) return VersionedLayout{348, 352, 388, 392};
  if (kind == 2) return VersionedLayout{604, 608, 644, 648};
  return std::nullopt;
}

size_t MinimumPartLength(uint32_t headerWord) {
  if (!IsVersioned(headerWord)) return OlderVersionOffset(headerWord) + 4;
  const std::optional<VersionedLayout> layout =
      VersionedHeaderLayout(static_cast<int>((headerWord >> 8) & 0xF));
  // 0 stands for an unknown kind, not for "any length will do", so a caller has to rule that kind
  // out separately.
  if (!layout) return 0;
  // Which end lies further depends on the kind: for kind 1 the list ends at 424 and the descriptor
  // area at 591, so 591 counts; for kind 2 the list ends at 680.
  return std::max(layout->targetList + 4 * kTargetListMax, kDescriptorOffset + kDescriptorArea);
}

uint32_t ReadPartHeader(const uint8_t* data, size_t length, PartHeaderInfo* header) {
  if (data == nullptr || length == 0 || header == nullptr) return kPartHeaderMissingArgument;
  PartHeaderInfo h;
  // With fewer than four bytes the word counts as 0, which leads to the older branch and fails its
  // length check there. On any error `*header` is left as it was.
  h.headerWord = length >= 4 ? ReadLe32(data) : 0;
  h.versioned = IsVersioned(h.headerWord);
  if (!h.versioned) {
    const size_t offset = OlderVersionOffset(h.headerWord);
    if (length < offset + 4) return UPG_ERR_FIRMWARE_FORMAT;
    h.fwValue = ReadLe16(data + offset);
    h.loaderValue = ReadLe16(data + offset + 2);
    h.fwText = FormatBcdText(static_cast<uint16_t>(h.fwValue));
    h.loaderText = FormatBcdText(static_cast<uint16_t>(h.loaderValue));
    *header = std::move(h);
    return 0;
  }
  h.kind = static_cast<int>((h.headerWord >> 8) & 0xF);
  const std::optional<VersionedLayout> layout = VersionedHeaderLayout(h.kind);
  if (!layout || length < MinimumPartLength(h.headerWord)) return UPG_ERR_FIRMWARE_FORMAT;
  ReadVersioned(data, *layout, h);
  h.descriptor = ReadDescriptor(data, length);
  if (h.descriptor && DescriptorNamesCrossList(*h.descriptor)) {
    CrossCertText cross = ComposeCrossCertText(*h.descriptor);
    h.crossCert = true;
    h.crossVersion = std::move(cross.version);
    h.infoText = std::move(cross.infoText);
  }
  *header = std::move(h);
  return 0;
}

std::optional<std::string> ReadDescriptor(const uint8_t* data, size_t length) {
  // Also keeps the subtraction below from wrapping around.
  if (data == nullptr || length <= kDescriptorOffset) return std::nullopt;
  const size_t area = std::min(kDescriptorArea, length - kDescriptorOffset);
  const uint8_t* text = data + kDescriptorOffset;
  for (size_t i = 0; i < area; ++i) {
    if (text[i] == 0) return std::nullopt;
    // "ABC(" gives "ABC"; a "(" in first place gives an empty text, which is not the same as none.
    if (text[i] == '(') return std::string(reinterpret_cast<const char*>(text), i);
  }
  return std::nullopt;
}

bool DescriptorNamesCrossList(const std::string& descriptor) {
  return ToLower(descriptor).find("cross") != std::string::npos;
}

// The version runs from the last capital "V" to the end, and the environment is appended without a
// blank: "CrossCert PU V12" gives version "12" and a text ending in "12PU". Without a usable "V"
// the text ends in "?" and PU or TU is not looked for.
CrossCertText ComposeCrossCertText(const std::string& descriptor) {
  CrossCertText result;
  result.infoText = "Cross Zertifikate Version: ";
  const size_t v = descriptor.rfind('V');
  if (v == std::string::npos || v + 1 >= descriptor.size()) {
    result.infoText += "?";
    return result;
  }
  result.version = descriptor.substr(v + 1);
  result.infoText += *result.version;
  // The "(" that ended the descriptor also ends a final word, so "... pu(" names PU.
  const std::string lower = ToLower(descriptor) + " ";
  if (lower.find(" pu ") != std::string::npos) {
    result.infoText += "PU";
  } else if (lower.find(" tu") != std::string::npos) {
    result.infoText += "TU";
  } else {
    result.infoText += "?";
  }
  return result;
}

uint16_t OlderHeaderLoaderWord(const PpuEntry& entry) {
  const uint32_t place = (entry.HeaderWord() >> 4) & 0xF;
  if (place > 1) return 0;
  const size_t offset = place == 0 ? kOlderPlaceLow + 2 : kOlderPlaceHigh + 2;
  // Demands more than 16 bytes from the word to the end of the data, so place 0 needs at least 243
  // bytes and place 1 at least 371.
  if (offset + 16 >= entry.data.size()) return 0;
  return ReadLe16(entry.data.data() + offset);
}

uint32_t ReadDownloadVersions(const PpuEntry* entry, uint16_t* fw, uint16_t* loader) {
  if (fw == nullptr || loader == nullptr) return kPartHeaderMissingArgument;
  if (entry == nullptr || entry->data.size() <= 16) return kPartErrorBadSize;
  // The DFU suffix fills the last 16 bytes and begins with bcdDevice.
  const uint16_t firmware = ReadLe16(entry->data.data() + entry->data.size() - 16);
  // Both outputs are set only after this test. A bad loader word is no error and simply becomes 0.
  if (!IsBcdWord(firmware)) return kPartErrorBadData;
  const uint16_t loaderWord = OlderHeaderLoaderWord(*entry);
  *fw = firmware;
  *loader = IsBcdWord(loaderWord) ? loaderWord : 0;
  return 0;
}

uint8_t FirmwareHeaderFormat(const PpuEntry* entry) {
  if (entry == nullptr || entry->Type() != "Firmware") return 0xFF;
  return entry->data.size() > 2 ? entry->data[2] : 0;
}

// Skips nodes without an entry. The list keeps ownership, so the result is valid only as long as
// its node.
const PpuEntry* FirstEntryOfType(const PpuEntryNode* list, const std::string& type) {
  for (; list != nullptr; list = list->next.get()) {
    if (list->entry && list->entry->Type() == type) return list->entry.get();
  }
  return nullptr;
}

uint16_t ReadLe16(const uint8_t* data) {
  return static_cast<uint16_t>(data[0] | data[1] << 8);
}

uint32_t ReadLe32(const uint8_t* data) {
  // The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int,
  // would not fit.
  return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

std::string EntryVersionText(uint16_t word) {
  char text[16];
  // Hex output shows BCD digits as they are, without leading zeros: 0x1005 gives "V 10.5 ".
  std::snprintf(text, sizeof text, "V %x.%x ", Byte(word, 1), Byte(word, 0));
  return text;
}
