#pragma once
// Finding the terminal again and judging its versions after an entry.
#include <cstdint>
#include <string>
#include <vector>

// First row whose "ID Number" text (at most 16 characters) contains the device id, both
// compared in upper case; -1 when none does.
int FindRowWithDeviceId(const std::vector<std::string>& idColumn, const std::string& deviceId);

// Three-part terminal after the last entry: failed when the firmware read back differs
// from the file's, or when the bootloader had to be updated and the loader read back is
// older than the file's (a newer one passes).
bool ThreePartEntryFailed(uint32_t fw3After, uint32_t loader3After, uint32_t fileFw3, uint32_t fileLoader3,
                          bool bootloaderUpdateNeeded);

// BCD terminal after the last entry: the terminal's firmware text against the file's
// (three numbers each, absent groups count as 9999); when the bootloader had to be updated
// also the loader read back against the Bootloader entry's text, which must give the
// loader's two BCD bytes and no third group.
bool BcdEntryFailed(const std::string& fwVersionText, const std::string& fileFwVersionText,
                    bool bootloaderUpdateNeeded, uint16_t loaderAfter,
                    const std::string& fileLoaderVersionText);

// A BCD terminal that came back: the firmware read back against the entry's target.
// Below fails, equal passes; above fails, except for an entry without firmware, which
// passes when the firmware is unchanged and the loader at least the expected one.
struct ReturnedBcdVersions {
  uint16_t expectedFw = 0;
  uint16_t fwAfter = 0;
  uint16_t fileFw = 0;
  uint16_t fwBefore = 0;
  uint16_t loaderAfter = 0;
  uint16_t expectedLoader = 0;
};
bool ReturnedBcdFailed(const ReturnedBcdVersions& v);
