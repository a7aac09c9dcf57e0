#pragma once
// Whether a loaded package fits the attached terminal, and which of its entries are
// needed: the decisions behind the compatibility steps of an installation, over plain
// values. The ZOZIUpgradeDlg members of the same names gather their inputs and store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/PpuTypes.h"
#include "base/Versions.h"

// "Catalog version" (read like strtoul base 10) against the part header of the package's
// firmware file (bits 16-23 of its header word: 1 versioned, 0 older, other unknown).
// 0 for version 2 with a versioned header, else UPG_ERR_FIRMWARE_FORMAT or
// UPG_ERR_CATALOG_VERSION.
uint32_t DecideCatalogVersion(const std::optional<std::string>& catalogVersion, uint32_t headerWord);

// "Terminal type" (read like strtoul base 0: decimal, 0x hexadecimal, leading-0 octal)
// against the terminal's model number: 0 or UPG_ERR_PRODUCT_MISMATCH.
uint32_t DecideTerminalType(const std::optional<std::string>& terminalType, uint32_t deviceModel);

// The terminal's bootloader version: the three-part version, or the BCD word's bytes
// read as decimal with build absent.
VersionTriple TerminalLoaderTriple(bool threePart, uint32_t loaderVersion3, uint16_t loaderVersion);
// A three-part terminal's firmware version: the numeric version, else its version text.
// With neither, every place is absent, so no supported version can match.
VersionTriple ThreePartFirmwareTriple(uint32_t fwVersion3, const std::string& fwVersionText);
// True when a text of the list reads as `version` (absent equals absent); a version
// whose major number is absent matches nothing.
bool IsVersionListed(const PpuVersionNode* list, const VersionTriple& version);
bool IsVersionListed(const std::vector<std::string>& list, const VersionTriple& version);

bool IsFirmwareEntry(const PpuEntry* entry);
// The first "Firmware" node from `node` on, and how many other nodes come before it.
struct FirmwareSearch {
  PpuEntryNode* node = nullptr;  // null when the list ends first
  int skipped = 0;
};
FirmwareSearch FindFirmwareEntry(PpuEntryNode* node);

// Whether the firmware file is meant for this terminal.
struct TargetVersionInputs {
  bool threePart = false;
  uint32_t deviceNumber = 0;
  uint32_t fileDeviceNumber = 0;
  uint32_t fileFwVersion3 = 0;
  bool dfuMode = false;
  bool bootloaderListed = false;
  uint32_t fwVersion3 = 0;
};
enum class TargetVerdict {
  SameDeviceNumber,     // the file names this terminal's device number
  LoaderAtFileVersion,  // a terminal in DFU mode whose firmware is the file's already
  Mismatch,
};
TargetVerdict DecideTargetVersion(const TargetVersionInputs& in);
