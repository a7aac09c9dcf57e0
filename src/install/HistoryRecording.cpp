// What the wizard tells the installation history as an attempt goes on.
#include "device/DeviceLibrary.h"
#include "device/RecordingDeviceLibrary.h"
#include "install/EntryResults.h"
#include "install/RunLog.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

void ZOZIUpgradeDlg::RecordPartBegins(const PpuEntry& entry) {
  std::string counter = m_host.GetText(ctl::kPartCounter);
  // Drops the first and last character: "(2/3)" has size 5, so three characters from index 1 give
  // "2/3". Text without a leading parenthesis passes unchanged.
  if (counter.size() > 2 && counter.front() == '(') counter = counter.substr(1, counter.size() - 2);
  m_history.PartBegins(DeviceIdText(m_deviceId), m_deviceModel != 0 ? std::to_string(m_deviceModel) : "",
                       m_productInfo, m_host.GetText(ctl::kRowVersionBefore), counter, entry.Name(),
                       m_backupPath);
}

void ZOZIUpgradeDlg::RecordStartResult(uint32_t code) {
  runlog::Line("part " + m_host.GetText(ctl::kPartCounter) + ": start " + HexText(code) +
               (m_startRefusal ? " (" + PartCheckRule(*m_startRefusal) + ")" : ""));
  if (code == UPG_OK) return;
  // A skipped part closes only its own record; the attempt stays open for the next part.
  if (code == UPG_CONTINUE_AT_FIRMWARE) {
    m_history.PartEnds("skipped", "0");
    return;
  }
  m_history.PartEnds("not started", HexText(code));
  // One refused part ends the whole attempt. The word depends on what came before: "failed" once a
  // part has been written, else "not started".
  m_history.End(m_history.AnyPartWritten() ? "failed" : "not started", HexText(code), "");
}

void ZOZIUpgradeDlg::RecordPartEnd(int32_t status) {
  runlog::Line("part " + m_host.GetText(ctl::kPartCounter) + ": ended with status " + std::to_string(status));
  m_history.PartEnds(status == 0 ? "written" : "failed", std::to_string(status));
}

// The unverified case is tested first because it also arrives with a nonzero `failed`. When
// nothing failed, parts remain and no stop was asked for, no branch applies and the attempt stays
// open.
void ZOZIUpgradeDlg::RecordAttemptEnd(int failed) {
  const std::string after = m_host.GetText(ctl::kRowVersionAfter);
  if (failed != 0 && m_host.GetText(ctl::kNoticeText) == kEntryUnverifiedText) {
    // The terminal's return may still verify it; written when that happens or at the end.
    m_history.End("not verifiable", "0", after, true);
  } else if (failed != 0) {
    // With no error status stored, the failure came from the read-back, so the code field says
    // "versions differ" instead of a number.
    m_history.End("failed", m_installStatus != 0 ? std::to_string(m_installStatus) : "versions differ",
                  after);
  } else if (m_partsLeft == 0) {
    m_history.End("success", "0", after);
  } else if (m_stopAfterPart) {
    m_history.End("interrupted", "0", after);
  }
}

void ZOZIUpgradeDlg::EndHistoryAttempt(const std::string& result) {
  m_history.Close(result);
}
