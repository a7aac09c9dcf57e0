// Fuzzes the part-header readers over a download file as decrypted: header word, versions,
// device number, target list, descriptor, cross-certificate text and the DFU suffix.
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "base/Versions.h"
#include "package/DfuSuffix.h"
#include "package/PartHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PartHeaderInfo header;
  if (ReadPartHeader(data, size, &header) == 0) {
    FUZZ_CHECK(size >= MinimumPartLength(header.headerWord));
    FUZZ_CHECK(!header.versioned || header.kind == 1 || header.kind == 2);
    // The list area is eight characters at most, and index 8 has to stay zero so that the list can
    // be read as terminated text.
    FUZZ_CHECK(header.targetList[8] == 0);
    if (header.descriptor) {
      FUZZ_CHECK(header.descriptor->size() < kDescriptorArea);
      FUZZ_CHECK(header.descriptor->find('(') == std::string::npos);
      FUZZ_CHECK(header.descriptor->find('\0') == std::string::npos);
    }
    FUZZ_CHECK(!header.crossCert || header.infoText.rfind("Cross Zertifikate Version: ", 0) == 0);
  }
  // For a versioned header the descriptor read alone must equal the one ReadPartHeader stored, or
  // two callers would see different texts for one part. An unversioned header is not compared.
  FUZZ_CHECK(ReadDescriptor(data, size) == header.descriptor || !header.versioned);
  // The same bytes are read under both type names, because the entry's type is an input of its own
  // beside the data.
  for (const char* type : {"Firmware", "Bootloader"}) {
    PpuEntry entry;
    entry.data.assign(data, data + size);
    entry.info = std::make_unique<PpuFileInfo>();
    entry.info->type = type;
    uint16_t fw = 0, loader = 0;
    if (ReadDownloadVersions(&entry, &fw, &loader) == 0) FUZZ_CHECK(IsBcdWord(fw) && IsBcdWord(loader));
    // The results of these two calls are dropped: they only have to return on any bytes.
    FirmwareHeaderFormat(&entry);
    OlderHeaderLoaderWord(entry);
  }
  if (ReadDfuSuffix(data, size)) DfuSuffixCrcMatches(data, size);
  return 0;
}
