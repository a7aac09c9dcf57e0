// The sequence that checks and starts the installation of one package entry.
#include <vector>

#include "base/Versions.h"
#include "device/DeviceInfo.h"
#include "device/DeviceLibrary.h"
#include "device/TerminalIdentity.h"
#include "install/EntryVerification.h"
#include "install/InstallVersionTexts.h"
#include "package/PartStartChecks.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// The checks before a part, over the attached terminal: the dialog's own steps.
class WizardPartChecks : public PartCheckSteps {
 public:
  WizardPartChecks(ZOZIUpgradeDlg& dlg, const PpuEntry* entry, PpuEntryNode** node)
      : m_dlg(dlg), m_entry(entry), m_node(node) {}
  bool PartNamesCrossList() override { return m_dlg.m_crossCertFile != 0; }
  uint32_t CheckCatalogVersion() override { return m_dlg.CheckCatalogVersion(); }
  uint32_t CheckTerminalType() override { return m_dlg.CheckTerminalType(); }
  uint32_t CheckSupportedVersions() override { return m_dlg.CheckSupportedVersions(); }
  uint32_t SkipToFirmwareEntry() override { return m_dlg.SkipToFirmwareEntry(m_entry, m_node); }
  uint32_t CheckTargetVersion() override { return m_dlg.CheckTargetVersion(); }

 private:
  ZOZIUpgradeDlg& m_dlg;
  const PpuEntry* m_entry;
  PpuEntryNode** m_node;
};

}  // namespace

void ZOZIUpgradeDlg::InstallEntry(PpuEntry* entry) {
  if (entry == nullptr) return;
  m_installEntry = entry;
  m_startRefusal.reset();
  RecordPartBegins(*entry);
  PpuEntryNode* node = nullptr;
  uint32_t code = CheckTerminalBeforeEntry();
  if (code == 0) {
    WizardPartChecks steps(*this, entry, &node);
    const PartCheckResult checked = RunPartStartChecks(steps);
    code = checked.code;
    m_startRefusal = checked.refusedBy;
  }
  // Another program holds the terminal: it is in the middle of that program's change, so
  // what was read of it for the checks is not its truth (it may be off the bus, or in DFU
  // mode without its device number). The start is refused as busy, not as unfit.
  if (code != 0 && code != UPG_CONTINUE_AT_FIRMWARE && code != UPG_ERR_TERMINAL_BUSY &&
      code != UPG_ERR_LOCK_UNAVAILABLE && m_library.TerminalBusyBy(m_deviceId.data(), kDeviceIdLength)) {
    code = UPG_ERR_TERMINAL_BUSY;
    m_startRefusal.reset();
  }
  if (code == 0) m_attempt.PartStarting();
  if (code == 0 && !RecordingAllowed()) code = UPG_ERR_NOT_RECORDED;
  if (code == 0)
    code = m_library.RAVDeviceFirmwareUpgrade(m_deviceId.data(), kDeviceIdLength, m_installEntry,
                                              m_backupPath.empty() ? nullptr : m_backupPath.c_str());
  // No part runs: the terminal is as the last part left it, free for others again.
  if (code != 0 && code != UPG_CONTINUE_AT_FIRMWARE)
    m_library.UnlockTerminal(m_deviceId.data(), kDeviceIdLength);
  ReportEntryResult(code, node);
}

uint32_t ZOZIUpgradeDlg::CheckTerminalBeforeEntry() {
  m_completionText.clear();
  m_recheckCount = 0;
  m_installStatus = 0;
  m_failureCause = FailureCause::kNone;
  m_expectedFwVersion = m_fileFwVersion;
  m_expectedLoaderVersion = m_fileLoaderVersion;
  m_downloadComplete = 0;
  m_resultShown = 0;
  // A continuation at a later entry comes here with the cursor still shown: show it once.
  if (m_waitCursor != 1) BeginWait();

  if (m_selectedRow == 0) {
    // A device change dropped the selection: the terminal must still be listed.
    SetDeviceId(m_deviceId, UpperCopy(DeviceIdText(m_deviceId)));
    std::vector<std::string> ids;
    for (int row = 0; row < m_host.ListRowCount(); ++row) ids.push_back(m_host.ListCell(row, 2));
    if (FindRowWithDeviceId(ids, DeviceIdText(m_deviceId)) < 0) return UPG_ERR_DEVICE_REMOVED;
  }

  m_host.Enable(ctl::kCancel, false);
  m_host.Enable(ctl::kNext, false);
  m_host.Show(ctl::kHint, false);
  if (!m_host.IsVisible(ctl::kNoticeText)) m_host.Show(ctl::kNoticeText, true);
  m_host.SetText(ctl::kNoticeText, LoadString(162));

  // The lock comes before anything is read for the checks: a second installer learns at
  // once that the terminal is taken, and no write happens without it.
  if (const uint32_t locked = m_library.LockTerminal(m_deviceId.data(), kDeviceIdLength); locked != UPG_OK)
    return locked;
  uint32_t fw = 0, loader = 0, model = 0;
  const uint32_t code = m_library.GetwBCDDeviceFWVersion(m_deviceId.data(), kDeviceIdLength, &fw, &loader,
                                                         &model, &m_deviceWord, m_deviceInfo.data());
  if (code != 0) return code;
  if (model != 0) m_deviceModel = model & ~1u;

  if (m_threePart == 0) {
    if (fw != 0) m_fwVersion = static_cast<uint16_t>(fw);
    m_loaderVersion = static_cast<uint16_t>(loader);
    if (!IsBcdWord(m_fwVersion)) {
      ShowStringMessage(159);
      return UPG_ERR_VERSION_UNREADABLE;
    }
    if (!IsBcdWord(static_cast<uint16_t>(loader))) m_loaderVersion = 0;
    m_host.SetText(ctl::kNoticeText,
                   m_host.GetText(ctl::kNoticeText) + BcdVersionLine("Firmware", m_fwVersion));
    return 0;
  }
  uint32_t number = 0;
  if (fw != 0 && ReadDeviceNumber(m_deviceInfo, &number) == 0) m_deviceNumber = number;
  m_host.SetText(ctl::kNoticeText,
                 m_host.GetText(ctl::kNoticeText) + EntryStartVersionText(m_fwVersion3, m_loaderVersion3));
  return 0;
}
