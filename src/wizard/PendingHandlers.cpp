// Handlers whose subsystem is still being written. Each moves to its own folder when it
// is implemented; remove it from here in the same change.
#include "wizard/ZOZIUpgradeDlg.h"

// pages (wizard/)
void ZOZIUpgradeDlg::ShowStep(int) {}
void ZOZIUpgradeDlg::OnNext() {}
void ZOZIUpgradeDlg::OnBack() {}
void ZOZIUpgradeDlg::OnSearch() {}
void ZOZIUpgradeDlg::OnBackupCheck() {}
void ZOZIUpgradeDlg::OnPackageSelChange() {}
void ZOZIUpgradeDlg::OnBackupSelChange() {}
void ZOZIUpgradeDlg::ShowEndButtons(int) {}

// arrival and removal (device/)
int ZOZIUpgradeDlg::OnDeviceChange(uint32_t, const uint8_t*, size_t) {
  return 1;
}

// package checks and part headers (package/)
uint32_t ZOZIUpgradeDlg::CheckCatalogVersion() {
  return 0;
}
uint32_t ZOZIUpgradeDlg::CheckTerminalType() {
  return 0;
}
uint32_t ZOZIUpgradeDlg::CheckSupportedVersions() {
  return 0;
}
uint32_t ZOZIUpgradeDlg::SkipToFirmwareEntry(const PpuEntry*, PpuEntryNode**) {
  return 0;
}
uint32_t ZOZIUpgradeDlg::CheckTargetVersion() {
  return 0;
}
uint32_t ZOZIUpgradeDlg::BuildInfoText(const PpuEntry&, std::string*, uint32_t*, std::string*, uint32_t*,
                                       uint32_t*, std::array<uint32_t, 9>*) {
  return 0;
}
void ZOZIUpgradeDlg::FormatFirmwareEntryVersion() {}
void ZOZIUpgradeDlg::FormatBootloaderEntryVersion() {}
void ZOZIUpgradeDlg::ShowEntryVersion(const PpuEntry&) {}

// installation (install/)
void ZOZIUpgradeDlg::InstallEntry(PpuEntry*) {}
uint32_t ZOZIUpgradeDlg::CheckTerminalBeforeEntry() {
  return 0;
}
void ZOZIUpgradeDlg::ReportEntryResult(uint32_t, PpuEntryNode*) {}
void ZOZIUpgradeDlg::ResetAfterFailedStart() {}
void ZOZIUpgradeDlg::StartProgressDisplay() {}
void ZOZIUpgradeDlg::OnTimer(unsigned) {}
void ZOZIUpgradeDlg::PollUpgradeStatus() {}
void ZOZIUpgradeDlg::FinishEntry(int32_t) {}
void ZOZIUpgradeDlg::AdvanceActivityIndicator(bool) {}
bool ZOZIUpgradeDlg::ReadVersionsBack() {
  return false;
}
bool ZOZIUpgradeDlg::VerifyEntryResult() {
  return false;
}
void ZOZIUpgradeDlg::FirstReadBack(const std::string&, int32_t) {}
void ZOZIUpgradeDlg::RecheckVersions() {}
void ZOZIUpgradeDlg::ReportUnverifiedResult() {}
