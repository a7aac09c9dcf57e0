// The dialog's part-header members: each gathers members, calls the readers of
// PartHeader.h and stores the results.
#include "base/Versions.h"
#include "package/PartHeader.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

uint32_t ZOZIUpgradeDlg::BuildInfoText(const PpuEntry& entry, std::string* fwText, uint32_t* fwValue,
                                       std::string* loaderText, uint32_t* loaderValue, uint32_t* deviceNumber,
                                       std::array<uint32_t, 9>* targetList) {
  if (fwText == nullptr || fwValue == nullptr || loaderText == nullptr || loaderValue == nullptr ||
      deviceNumber == nullptr || targetList == nullptr) {
    return kPartHeaderMissingArgument;
  }
  // An older header never names a cross-certificate list: said before anything is read, so
  // that a part too short for its fields keeps no flag of an earlier part.
  if (((entry.HeaderWord() >> 16) & 0xFF) != 1) m_crossCertFile = 0;
  PartHeaderInfo header;
  const uint32_t result = ReadPartHeader(entry.data.data(), entry.data.size(), &header);
  if (result != 0) return result;
  *fwText = header.fwText;
  *fwValue = header.fwValue;
  *loaderText = header.loaderText;
  *loaderValue = header.loaderValue;
  if (!header.versioned) return 0;
  *deviceNumber = header.deviceNumber;
  *targetList = header.targetList;
  if (!header.descriptor) return 0;
  m_fileDescriptor = *header.descriptor;
  if (header.crossCert) {
    m_crossCertFile = 1;
    m_infoText = header.infoText;
    if (header.crossVersion) m_crossVersion = *header.crossVersion;
  }
  return 0;
}

void ZOZIUpgradeDlg::FormatFirmwareEntryVersion() {
  m_fileFwVersionText.clear();
  const PpuEntry* firmware = m_package ? FirstEntryOfType(m_package->entries.get(), "Firmware") : nullptr;
  if (firmware == nullptr) return;
  m_fileHeaderRead = FirmwareHeaderFormat(firmware);
  if (m_fileHeaderRead == 0xFF) return;
  if (m_fileHeaderRead == 1) {
    std::string fwText, loaderText;
    uint32_t fwValue = 0, loaderValue = 0, deviceNumber = 0;
    std::array<uint32_t, 9> targets{};
    if (BuildInfoText(*firmware, &fwText, &fwValue, &loaderText, &loaderValue, &deviceNumber, &targets) ==
        0) {
      m_fileFwVersionText = fwText;
    }
    return;
  }
  // An older header keeps the firmware word at 352 whatever its place bits say.
  if (firmware->data.size() >= 352 + 4)
    m_fileFwVersionText = FormatBcdText(ReadLe16(firmware->data.data() + 352));
}

void ZOZIUpgradeDlg::FormatBootloaderEntryVersion() {
  m_fileLoaderVersionText.clear();
  const PpuEntry* loader = m_package ? FirstEntryOfType(m_package->entries.get(), "Bootloader") : nullptr;
  if (loader == nullptr) return;
  m_fileLoaderVersionText = FormatBootloaderText(OlderHeaderLoaderWord(*loader));
}

void ZOZIUpgradeDlg::ShowEntryVersion(const PpuEntry& entry) {
  FormatFirmwareEntryVersion();
  FormatBootloaderEntryVersion();
  std::string text, loaderText;
  uint32_t firmware = 0, loader = 0, deviceNumber = 0;
  std::array<uint32_t, 9> targets{};
  BuildInfoText(entry, &text, &firmware, &loaderText, &loader, &deviceNumber, &targets);
  if (firmware != 0) {
    m_loaderOnly = 0;
    text = EntryVersionText(static_cast<uint16_t>(firmware));
  }
  if (loader != 0) {
    m_fileLoaderVersion3 = loader;
    loaderText = "Loader " + EntryVersionText(static_cast<uint16_t>(loader));
  }
  if (firmware != 0 && loader != 0) {
    text += " + " + loaderText;
  } else if (loader != 0) {
    m_loaderOnly = 1;
    text = loaderText;
  }
  m_host.SetText(ctl::kRowFileVersion, text);
}
