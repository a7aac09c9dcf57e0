#include "install/EntryVerification.h"

#include "base/Versions.h"
#include "device/TerminalIdentity.h"

int FindRowWithDeviceId(const std::vector<std::string>& idColumn, const std::string& deviceId) {
  const std::string id = UpperCopy(deviceId);
  // Shorter texts are fine here, as substr from 0 takes what there is.
  for (size_t row = 0; row < idColumn.size(); ++row)
    if (UpperCopy(idColumn[row].substr(0, 16)).find(id) != std::string::npos) return static_cast<int>(row);
  return -1;
}

bool ThreePartEntryFailed(uint32_t fw3After, uint32_t loader3After, uint32_t fileFw3, uint32_t fileLoader3,
                          bool bootloaderUpdateNeeded) {
  // Read back as 0x040701 against 0x040700 in the file, firmware fails but a loader passes.
  return fw3After != fileFw3 || (bootloaderUpdateNeeded && loader3After < fileLoader3);
}

bool BcdEntryFailed(const std::string& fwVersionText, const std::string& fileFwVersionText,
                    bool bootloaderUpdateNeeded, uint16_t loaderAfter,
                    const std::string& fileLoaderVersionText) {
  const bool mismatch = ParseVersionGroups(fwVersionText) != ParseVersionGroups(fileFwVersionText);
  if (bootloaderUpdateNeeded) {
    const VersionTriple loader = ParseVersionGroups(fileLoaderVersionText);
    const unsigned high = BcdByteValue(static_cast<uint8_t>(loaderAfter >> 8));
    const unsigned low = BcdByteValue(static_cast<uint8_t>(loaderAfter & 0xFF));
    // A loader word of 0x0407 gives high 4 and low 7, so "4.7" matches while "4.7.0" fails for its
    // third group.
    if (loader.build != kVersionAbsent || loader.minor != low || loader.major != high) return true;
  }
  return mismatch;
}

bool ReturnedBcdFailed(const ReturnedBcdVersions& v) {
  // The expected value comes first here and in the loader comparison below, so the sign reads
  // alike in both.
  const int order = CompareBcdWords(v.expectedFw, v.fwAfter);
  if (order < 0) return true;
  if (order == 0) return false;
  // Only an entry without firmware gets past this line.
  if (v.fileFw != 0) return true;
  return v.fwAfter != v.fwBefore || CompareBcdWords(v.expectedLoader, v.loaderAfter) < 0;
}
