/*
 * Decides from plain values whether a package fits a terminal. The functions keep no state; the
 * uint32_t ones return 0 for a fit, else an error code. Version checks compare parsed triples, not
 * spellings.
 */
#include "package/Compatibility.h"

#include <cstdlib>

#include "base/ResultCodes.h"

uint32_t DecideCatalogVersion(const std::optional<std::string>& catalogVersion, uint32_t headerWord) {
  // Bits 16-23 hold the header kind: 0x00010000 gives 1, versioned.
  const uint32_t header = (headerWord >> 16) & 0xFF;
  if (header > 1) return UPG_ERR_CATALOG_VERSION;
  const bool versioned = header == 1;
  if (!catalogVersion) return UPG_ERR_CATALOG_VERSION;
  const unsigned long version = std::strtoul(catalogVersion->c_str(), nullptr, 10);
  // Version 2 with header 0, or version 1 with header 1, is a format error; version 1 with header
  // 0 falls through to the version error, as does text without a number, read as 0.
  if (version == 2) return versioned ? 0 : UPG_ERR_FIRMWARE_FORMAT;
  if (version == 1 && versioned) return UPG_ERR_FIRMWARE_FORMAT;
  return UPG_ERR_CATALOG_VERSION;
}

uint32_t DecideTerminalType(const std::optional<std::string>& terminalType, uint32_t deviceModel) {
  if (!terminalType) return UPG_ERR_PRODUCT_MISMATCH;
  const unsigned long type = std::strtoul(terminalType->c_str(), nullptr, 0);
  return type == deviceModel ? 0 : UPG_ERR_PRODUCT_MISMATCH;
}

VersionTriple TerminalLoaderTriple(bool threePart, uint32_t loaderVersion3, uint16_t loaderVersion) {
  return threePart ? TripleOfVersion3(loaderVersion3) : TripleOfBcdWord(loaderVersion);
}

VersionTriple ThreePartFirmwareTriple(uint32_t fwVersion3, const std::string& fwVersionText) {
  // Zero means no numeric version, so the text is tried next.
  if (fwVersion3 != 0) return TripleOfVersion3(fwVersion3);
  if (!fwVersionText.empty()) return ParseVersionGroups(fwVersionText);
  return VersionTriple{};
}

bool IsVersionListed(const PpuVersionNode* list, const VersionTriple& version) {
  std::vector<std::string> texts;
  for (const PpuVersionNode* node = list; node != nullptr; node = node->next.get())
    texts.push_back(node->text);
  return IsVersionListed(texts, version);
}

bool IsVersionListed(const std::vector<std::string>& list, const VersionTriple& version) {
  // Otherwise a wholly absent version could equal a list text that also parses as absent.
  if (version.major == kVersionAbsent) return false;
  for (const std::string& text : list) {
    if (ParseVersionGroups(text) == version) return true;
  }
  return false;
}

bool IsFirmwareEntry(const PpuEntry* entry) {
  return entry != nullptr && entry->Type() == "Firmware";
}

FirmwareSearch FindFirmwareEntry(PpuEntryNode* node) {
  FirmwareSearch search;
  for (; node != nullptr; node = node->next.get()) {
    if (IsFirmwareEntry(node->entry.get())) {
      search.node = node;
      return search;
    }
    // Nodes with a null entry count too; without a match this ends as the length of the list.
    ++search.skipped;
  }
  return search;
}

TargetVerdict DecideTargetVersion(const TargetVersionInputs& in) {
  // The non-zero tests keep two unset device numbers from passing as equal.
  if (in.threePart && in.deviceNumber != 0 && in.fileDeviceNumber == in.deviceNumber &&
      in.fileFwVersion3 != 0) {
    return TargetVerdict::SameDeviceNumber;
  }
  if (in.dfuMode && in.bootloaderListed && in.fwVersion3 == in.fileFwVersion3) {
    return TargetVerdict::LoaderAtFileVersion;
  }
  return TargetVerdict::Mismatch;
}
