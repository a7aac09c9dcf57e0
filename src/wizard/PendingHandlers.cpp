// Handlers whose subsystem is still being written. Each moves to its own folder when it
// is implemented; remove it from here in the same change.
#include "wizard/ZOZIUpgradeDlg.h"

// arrival and removal (device/)
int ZOZIUpgradeDlg::OnDeviceChange(uint32_t, const uint8_t*, size_t) {
  return 1;
}

// package checks and part headers (package/)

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
