#include "scenario/WizardMembers.h"

#include <cstring>
#include <functional>
#include <map>

#include "device/RecordingDeviceLibrary.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using Reader = std::function<nlohmann::json(const ZOZIUpgradeDlg&)>;

nlohmann::json PackageValue(const PpuPackage* package) {
  if (package == nullptr) return nullptr;
  nlohmann::json entries = nlohmann::json::array();
  int cursor = -1, index = 0;
  for (const PpuEntryNode* node = package->entries.get(); node != nullptr; node = node->next.get(), ++index) {
    if (node == package->cursor) cursor = index;
    entries.push_back(node->entry ? node->entry->Name() : std::string());
  }
  return {{"entries", entries}, {"cursor", cursor}};
}

nlohmann::json DisplayValue(const ProgressDisplayState& d) {
  return {{"initShown", d.initShown},         {"pinShown", d.pinShown},
          {"uploadShown", d.uploadShown},     {"downloadShown", d.downloadShown},
          {"downloadAt100", d.downloadAt100}, {"lastPinStatus", d.lastPinStatus},
          {"manifestTicks", d.manifestTicks}, {"versionText", d.versionText}};
}

#define MEMBER(name)                                                      \
  {                                                                       \
#name, [](const ZOZIUpgradeDlg& d) { return nlohmann::json(d.name); } \
  }

const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      MEMBER(m_step),
      MEMBER(m_langOffset),
      MEMBER(m_packagePath),
      MEMBER(m_backupPath),
      MEMBER(m_backupChosen),
      MEMBER(m_backupDerived),
      {"m_deviceId", [](const ZOZIUpgradeDlg& d) { return nlohmann::json(DeviceIdText(d.m_deviceId)); }},
      MEMBER(m_selectedRow),
      MEMBER(m_dfuAttributes),
      {"m_package", [](const ZOZIUpgradeDlg& d) { return PackageValue(d.m_package.get()); }},
      {"m_installEntry",
       [](const ZOZIUpgradeDlg& d) {
         return d.m_installEntry ? nlohmann::json(d.m_installEntry->Name()) : nlohmann::json(nullptr);
       }},
      MEMBER(m_partCount),
      MEMBER(m_partsLeft),
      MEMBER(m_fileFwVersion),
      MEMBER(m_fileLoaderVersion),
      MEMBER(m_loaderOnly),
      MEMBER(m_infoText),
      MEMBER(m_iniFileCount),
      MEMBER(m_iniFilesLeft),
      MEMBER(m_iniPreselect),
      MEMBER(m_waitCursor),
      MEMBER(m_hNotifyReader),
      MEMBER(m_hNotifyUsb),
      MEMBER(m_bmpHeader),
      MEMBER(m_hIcon),
      MEMBER(m_bootloaderListed),
      MEMBER(m_bootloaderUpdateNeeded),
      MEMBER(m_productInfo),
      MEMBER(m_fwVersionText),
      MEMBER(m_loaderVersionText),
      MEMBER(m_fwVersion),
      MEMBER(m_loaderVersion),
      MEMBER(m_fwVersion3),
      MEMBER(m_loaderVersion3),
      MEMBER(m_threePart),
      MEMBER(m_dfuMode),
      MEMBER(m_deviceModel),
      {"m_deviceInfo",
       [](const ZOZIUpgradeDlg& d) {
         const size_t length =
             strnlen(reinterpret_cast<const char*>(d.m_deviceInfo.data()), d.m_deviceInfo.size());
         return nlohmann::json(EscapedBytes(d.m_deviceInfo.data(), length));
       }},
      MEMBER(m_deviceWord),
      MEMBER(m_deviceNumber),
      MEMBER(m_secondVendor),
      MEMBER(m_completionText),
      MEMBER(m_fwVersionAfter),
      MEMBER(m_loaderVersionAfter),
      MEMBER(m_fwVersionAfterText),
      MEMBER(m_loaderVersionAfterText),
      MEMBER(m_fwVersion3After),
      MEMBER(m_loaderVersion3After),
      MEMBER(m_expectedFwVersion),
      MEMBER(m_expectedLoaderVersion),
      MEMBER(m_fileTargetList),
      MEMBER(m_fileDescriptor),
      MEMBER(m_crossVersion),
      MEMBER(m_crossCertFile),
      MEMBER(m_fileHeaderRead),
      MEMBER(m_fileFwVersion3),
      MEMBER(m_fileLoaderVersion3),
      MEMBER(m_fileDeviceNumber),
      MEMBER(m_fileFwVersionText),
      MEMBER(m_fileLoaderVersionText),
      MEMBER(m_installPhase),
      MEMBER(m_installStatus),
      MEMBER(m_statusTimer),
      MEMBER(m_spinTimer),
      MEMBER(m_recheckTimer),
      MEMBER(m_recheckCount),
      MEMBER(m_manifesting),
      MEMBER(m_downloadComplete),
      MEMBER(m_resultShown),
      MEMBER(m_stopAfterPart),
      MEMBER(m_closeAfterPart),
      MEMBER(m_stoppingPart),
      {"m_display", [](const ZOZIUpgradeDlg& d) { return DisplayValue(d.m_display); }},
      MEMBER(m_lastDownloadPercent),
      MEMBER(m_lastManifestPercent),
      MEMBER(m_spinFrame),
      MEMBER(m_typedText),
      MEMBER(m_typingPos),
  };
  return readers;
}

#undef MEMBER

}  // namespace

nlohmann::json WizardMemberValue(const ZOZIUpgradeDlg& dlg, const std::string& name) {
  const auto& readers = Readers();
  const auto it = readers.find(name);
  return it == readers.end() ? nlohmann::json("unknown member") : it->second(dlg);
}
