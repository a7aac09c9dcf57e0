// What the wizard tells its attempt object as an attempt goes on. Every fact is taken from
// the wizard's own values where it becomes true, never from a control's text.
#include <algorithm>

#include "base/Versions.h"
#include "device/DeviceLibrary.h"
#include "device/RecordingDeviceLibrary.h"
#include "install/EntryResults.h"
#include "install/RunLog.h"
#include "package/PartStartChecks.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// "004.007.000" (the three-part text kept in members) as a number.
uint32_t ThreePartOfText(const std::string& text) {
  unsigned a = 0, b = 0, c = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u", &a, &b, &c) != 3) return 0;
  return ((a & 0xFF) << 16) | ((b & 0xFF) << 8) | (c & 0xFF);
}

}  // namespace

TerminalVersions ZOZIUpgradeDlg::VersionsBeforeNow() const {
  TerminalVersions v;
  v.known = true;
  v.threePart = m_threePart == 1;
  if (v.threePart) {
    v.firmware = m_fwVersion3 != 0 ? m_fwVersion3 : ThreePartOfText(m_fwVersionText);
    v.loader = m_loaderVersion3;
  } else {
    v.firmware = m_fwVersion;
    v.loader = m_loaderVersion;
  }
  return v;
}

void ZOZIUpgradeDlg::OpenAttempt() {
  m_attempt.Open(DeviceIdText(m_deviceId), m_deviceModel != 0 ? std::to_string(m_deviceModel) : "",
                 m_productInfo, PathNamePart(m_packagePath));
  m_attempt.SetVersionsBefore(VersionsBeforeNow());
}

void ZOZIUpgradeDlg::RecordPartBegins(const PpuEntry& entry) {
  // The part's counter as the wizard shows it: the parts before the cursor, plus one.
  const int left = m_package != nullptr ? CountNodes(m_package->cursor) : 1;
  const int counter = m_iniFileCount + m_partCount - std::max(left, 1) + 1;
  // A start check that failed ended the attempt; trying again is a new one.
  if (!m_attempt.IsOpen() || m_attempt.Ended()) {
    const int first = counter;
    const std::string package = m_attempt.PackageName();
    const std::string digest = m_attempt.PackageDigest();
    m_attempt.Open(DeviceIdText(m_deviceId), m_deviceModel != 0 ? std::to_string(m_deviceModel) : "",
                   m_productInfo, package);
    m_attempt.SetPackageDigest(digest);
    m_attempt.SetVersionsBefore(VersionsBeforeNow());
    m_attempt.SetPartCount(first, m_iniFileCount + m_partCount);
  }
  m_attempt.PartBegins(counter, m_iniFileCount + m_partCount, entry.Name());
}

namespace {

// The list in document order (it is kept in reverse).
std::vector<std::string> VersionList(const PpuVersionNode* node) {
  std::vector<std::string> list;
  for (; node != nullptr; node = node->next.get()) list.insert(list.begin(), node->text);
  return list;
}

}  // namespace

StartRefusal ZOZIUpgradeDlg::StartRefusalOf(PartCheck check) const {
  StartRefusal r;
  r.check = check;
  r.part = m_attempt.PartText();
  r.terminalModel = m_deviceModel;
  r.firmware = m_fwVersionText;
  r.loader = m_loaderVersionText;
  r.fileDeviceNumber = m_fileDeviceNumber;
  r.deviceNumber = m_deviceNumber;
  const PpuCatalog* catalog = m_package ? m_package->catalog.get() : nullptr;
  r.haveCatalog = catalog != nullptr;
  if (catalog != nullptr) {
    r.packageType = catalog->terminalType;
    r.firmwareListed = VersionList(catalog->firmwareVersions.get());
    r.loaderListed = VersionList(catalog->bootloaderVersions.get());
  }
  return r;
}

void ZOZIUpgradeDlg::RecordStartResult(uint32_t code, const std::string& refusal) {
  runlog::Line("part " + m_attempt.PartText() + ": start " + HexText(code) +
               (m_startRefusal ? " (" + PartCheckRule(*m_startRefusal) + ")" : ""));
  m_attempt.PartStartCode(code);
  m_refusalFacts.reset();
  m_stopFacts.reset();
  if (code == UPG_OK || code == UPG_CONTINUE_AT_FIRMWARE) return;
  // The check of this program that refused the part, else the terminal's own refusal.
  std::string reason;
  if (m_startRefusal) {
    m_refusalFacts = StartRefusalOf(*m_startRefusal);
    reason = ::StartRefusalText(*m_refusalFacts, texts::Language::English);
  } else if ((code == UPG_ERR_TERMINAL_BUSY || code == UPG_ERR_LOCK_UNAVAILABLE ||
              code == UPG_ERR_NOT_RECORDED) &&
             !refusal.empty()) {
    // This machine's lock or history, not the terminal, refused it.
    reason = "part " + m_attempt.PartText() + " was not started: " + refusal;
  } else {
    reason = "part " + m_attempt.PartText() + " was not started: the terminal refused the start (" +
             HexText(code) + ")";
    if (!refusal.empty()) reason += ": " + refusal;
  }
  m_attempt.End(m_attempt.PartsWritten() > 0 ? AttemptOutcome::Failed : AttemptOutcome::NotStarted,
                HexText(code), reason);
}

void ZOZIUpgradeDlg::RecordPartEnd(int32_t status) {
  runlog::Line("part " + m_attempt.PartText() + ": ended with status " + std::to_string(status));
  m_attempt.PartEnds(status);
}

void ZOZIUpgradeDlg::RecordVersionsAfter(uint32_t fw, uint32_t loader) {
  TerminalVersions v;
  v.known = true;
  v.threePart = ((fw | loader) & kLibraryThreePartBit) != 0;
  v.firmware = v.threePart ? fw & 0xFFFFFF : fw & 0xFFFF;
  v.loader = v.threePart ? loader & 0xFFFFFF : loader & 0xFFFF;
  m_attempt.SetVersionsAfter(v);
}

void ZOZIUpgradeDlg::RecordAttemptEnd(int failed) {
  if (failed != 0 && m_attempt.Outcome() == AttemptOutcome::NotVerifiable) return;  // said by the re-check
  if (failed != 0) {
    // What the host knows of the cause goes beside the terminal's vague final status.
    const std::string cause = FailureCauseText(m_failureCause, texts::Language::English, m_backupPath);
    m_attempt.End(
        AttemptOutcome::Failed, m_installStatus != 0 ? std::to_string(m_installStatus) : "versions differ",
        m_installStatus != 0 ? "the terminal ended part " + m_attempt.PartText() + " with status " +
                                   std::to_string(m_installStatus) + (cause.empty() ? "" : ". " + cause)
                             : "the versions read back differ from those of the package");
    return;
  }
  m_attempt.PartClosed();
  if (m_partsLeft == 0) {
    m_attempt.End(AttemptOutcome::Success, "0");
  } else if (m_stopAfterPart) {
    EndAttemptInterrupted();
  }
}

void ZOZIUpgradeDlg::EndAttemptInterrupted() {
  // Before the first request that changes the terminal there is nothing to account for:
  // the attempt is dropped or ends as cancelled when the wizard closes.
  if (!m_attempt.IsOpen() || !m_attempt.Started()) return;
  m_stopFacts = StopFacts{m_attempt.PartsWritten(), m_partCount, {}};
  m_attempt.End(AttemptOutcome::Interrupted, "0", StopText(*m_stopFacts, texts::Language::English));
}

void ZOZIUpgradeDlg::EndHistoryAttempt(AttemptOutcome outcome) {
  m_attempt.Close(outcome);
}

void ZOZIUpgradeDlg::RecordCommittedBackup() {
  if (m_backupPath.empty()) return;
  std::string path;
  if (m_library.CommittedBackup(&path)) m_attempt.BackupCommitted(path);
}
