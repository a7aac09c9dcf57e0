// The compatibility steps of the installation sequence: each gathers its members,
// decides with the functions of Compatibility.h and stores what it found.
#include <string>

#include "device/DeviceLibrary.h"
#include "package/Compatibility.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

const PpuCatalog* CatalogOf(const std::unique_ptr<PpuPackage>& package) {
  return package ? package->catalog.get() : nullptr;
}

}  // namespace

uint32_t ZOZIUpgradeDlg::CheckCatalogVersion() {
  m_fileFwVersionText.clear();
  // The first firmware entry of the whole list, wherever the cursor stands.
  const FirmwareSearch firmware = FindFirmwareEntry(m_package ? m_package->entries.get() : nullptr);
  if (firmware.node == nullptr) return UPG_ERR_CATALOG_VERSION;
  const PpuEntry& entry = *firmware.node->entry;

  std::string fwText;
  std::string loaderText;
  uint32_t fwValue = 0;
  uint32_t loaderValue = 0;
  const uint32_t read = BuildInfoText(entry, &fwText, &fwValue, &loaderText, &loaderValue,
                                      &m_fileDeviceNumber, &m_fileTargetList);
  if (read != 0) return read;

  const PpuCatalog* catalog = CatalogOf(m_package);
  const uint32_t verdict =
      DecideCatalogVersion(catalog ? catalog->catalogVersion : std::nullopt, entry.HeaderWord());
  if (verdict == 0) m_fileFwVersionText = fwText;
  return verdict;
}

uint32_t ZOZIUpgradeDlg::CheckTerminalType() {
  if (m_secondVendor != 0) return UPG_ERR_PRODUCT_MISMATCH;
  RefreshDeviceModel();  // BCD terminals of the older model report another number
  const PpuCatalog* catalog = CatalogOf(m_package);
  return DecideTerminalType(catalog ? catalog->terminalType : std::nullopt, m_deviceModel);
}

uint32_t ZOZIUpgradeDlg::CheckSupportedVersions() {
  const PpuCatalog* catalog = CatalogOf(m_package);
  const VersionTriple loader = TerminalLoaderTriple(m_threePart == 1, m_loaderVersion3, m_loaderVersion);
  const bool loaderListed = catalog != nullptr && IsVersionListed(catalog->bootloaderVersions.get(), loader);
  if (loaderListed) m_bootloaderListed = 1;  // never taken back here

  VersionTriple firmware;
  if (m_threePart == 1) {
    firmware = ThreePartFirmwareTriple(m_fwVersion3, m_fwVersionText);
  } else {
    DeriveTerminalVersionText();
    firmware = ParseVersionGroups(m_fwVersionText);
  }
  const bool firmwareListed =
      catalog != nullptr && IsVersionListed(catalog->firmwareVersions.get(), firmware);

  m_bootloaderUpdateNeeded = loaderListed ? 0 : 1;
  return firmwareListed ? 0 : UPG_ERR_VERSION_MISMATCH;
}

uint32_t ZOZIUpgradeDlg::SkipToFirmwareEntry(const PpuEntry* entry, PpuEntryNode** node) {
  if (m_bootloaderUpdateNeeded == 1 || IsFirmwareEntry(entry)) return 0;

  // The bootloader needs no update: pretreatment and bootloader entries are not installed.
  const FirmwareSearch firmware = FindFirmwareEntry(m_package ? m_package->cursor : nullptr);
  m_partCount -= firmware.skipped;
  if (firmware.node == nullptr) return UPG_ERR_NO_DOWNLOAD;
  m_host.SetText(ctl::kPartCounter, "1/" + std::to_string(m_iniFileCount + m_partCount));
  if (node != nullptr) *node = firmware.node;
  return UPG_CONTINUE_AT_FIRMWARE;
}

uint32_t ZOZIUpgradeDlg::CheckTargetVersion() {
  const TargetVerdict verdict =
      DecideTargetVersion({m_threePart == 1, m_deviceNumber, m_fileDeviceNumber, m_fileFwVersion3,
                           m_dfuMode == 1, m_bootloaderListed == 1, m_fwVersion3});
  if (verdict == TargetVerdict::SameDeviceNumber) m_bootloaderUpdateNeeded = 0;
  return verdict == TargetVerdict::Mismatch ? UPG_ERR_VERSION_MISMATCH : 0;
}
