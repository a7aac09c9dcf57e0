// Reading the terminal's versions back after an entry, judging them, and the re-checks
// every 30 seconds while the terminal cannot be read yet.
#include "base/Versions.h"
#include "device/DeviceLibrary.h"
#include "install/EntryResults.h"
#include "install/EntryVerification.h"
#include "install/InstallVersionTexts.h"
#include "install/ReadBackStore.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

constexpr unsigned kRecheckIntervalMs = 30000;

// A readable terminal: judged when no entries remain, shown in 1015 and row 6, and the
// entry closed. Returns the failure flag.
int ShowReadableResult(ZOZIUpgradeDlg& dlg, std::string result, int failed, bool firstReadBack) {
  if (dlg.m_partsLeft == 0) {
    // The first read-back keeps the previous firmware word when none came back.
    if (dlg.m_threePart == 0 && (!firstReadBack || dlg.m_fwVersionAfter != 0))
      dlg.m_fwVersion = dlg.m_fwVersionAfter;
    if (dlg.VerifyEntryResult()) {
      result = kEntryFailedText;
      failed = 1;
    }
  }
  const std::string shown = result + dlg.m_display.versionText;
  dlg.Host().SetText(ctl::kNoticeText, shown);
  dlg.ShowReadBackRow6(shown);
  dlg.CloseEntry(failed);
  return failed;
}

}  // namespace

void StoreReadBackVersions(ZOZIUpgradeDlg& dlg, uint32_t fw, uint32_t loader) {
  dlg.RecordVersionsAfter(fw, loader);
  if (((fw | loader) & kLibraryThreePartBit) != 0) {
    dlg.m_threePart = 1;
    dlg.m_fwVersion3After = fw & 0xFFFFFF;
    dlg.m_loaderVersion3After = loader & 0xFFFFFF;
    dlg.m_fwVersionAfterText = FormatVersion3(dlg.m_fwVersion3After);
    dlg.m_loaderVersionAfterText = FormatVersion3(dlg.m_loaderVersion3After);
  } else {
    dlg.m_threePart = 0;
    dlg.m_fwVersionAfter = static_cast<uint16_t>(fw);
    dlg.m_loaderVersionAfter = static_cast<uint16_t>(loader);
  }
}

bool ZOZIUpgradeDlg::ReadVersionsBack() {
  m_fwVersionAfter = 0;
  uint32_t fw = 0, loader = 0, model = 0;
  const uint32_t code = m_library.GetwBCDDeviceFWVersion(m_deviceId.data(), kDeviceIdLength, &fw, &loader,
                                                         &model, &m_deviceWord, m_deviceInfo.data());
  if (code != 0 || (fw == kLibraryNoVersion && loader == kLibraryNoVersion)) return false;
  StoreReadBackVersions(*this, fw, loader);
  if (model == 0) return true;
  if (m_threePart == 1) {
    m_secondVendor = (model & 1) != 0 ? 1 : 0;
    m_deviceModel = model & ~1u;
  } else {
    m_deviceModel = model;
  }
  return true;
}

bool ZOZIUpgradeDlg::VerifyEntryResult() {
  bool failed;
  if (m_threePart == 1) {
    failed = ThreePartEntryFailed(m_fwVersion3After, m_loaderVersion3After, m_fileFwVersion3,
                                  m_fileLoaderVersion3, m_bootloaderUpdateNeeded == 1);
  } else {
    // The caller has taken the read-back firmware word into m_fwVersion.
    DeriveTerminalVersionText();
    if (m_bootloaderUpdateNeeded == 1) FormatBootloaderEntryVersion();
    failed = BcdEntryFailed(m_fwVersionText, m_fileFwVersionText, m_bootloaderUpdateNeeded == 1,
                            m_loaderVersionAfter, m_fileLoaderVersionText);
  }
  if (failed) m_host.SetText(ctl::kHint, LoadString(192));
  ReadBackVersions v;
  v.threePart = m_threePart == 1;
  v.loaderOnly = m_loaderOnly == 1;
  v.fw3 = m_fwVersion3After;
  v.loader3 = m_loaderVersion3After;
  v.fw = m_fwVersionAfter;
  v.loader = m_loaderVersionAfter;
  m_display.versionText = ReadBackVersionText(v);
  return failed;
}

void ZOZIUpgradeDlg::ShowReadBackRow6(const std::string& fallback) {
  if (m_threePart != 1) {
    ShowVersionAfter();
    return;
  }
  if (m_fwVersion3After != 0) {
    m_fwVersionText = FormatVersion3(m_fwVersion3After);
    m_fwVersion3 = m_fwVersion3After;
  }
  if (m_loaderVersion3After != 0) {
    m_loaderVersionText = FormatVersion3(m_loaderVersion3After);
    m_loaderVersion3 = m_loaderVersion3After;
  }
  m_host.SetText(ctl::kRowVersionAfter, ThreePartAfterRowText(m_fwVersion3After, m_loaderVersion3After,
                                                              m_loaderOnly == 1, fallback));
}

void ZOZIUpgradeDlg::EndEntryWait() {
  if (m_waitCursor == 1) EndWait();
}

void ZOZIUpgradeDlg::CloseEntry(int failed) {
  m_resultShown = 1;
  m_installPhase = 255;
  if (m_recheckTimer != 0) {
    m_host.KillTimer(ctl::kTimerRecheck);
    m_recheckTimer = 0;
  }
  // Before the buttons: with entries left they start the next entry, whose own wait
  // cursor must not be ended by this one.
  EndEntryWait();
  ShowEndButtons(failed);
}

void ZOZIUpgradeDlg::FirstReadBack(const std::string& resultText, int32_t status) {
  m_host.KillTimer(ctl::kTimerSpin);
  m_spinTimer = 0;
  // The terminal's return may have ended the entry while a status message was open.
  if (m_resultShown == 1) return;
  if (!ReadVersionsBack()) {
    if (m_installStatus == 0) {
      m_completionText = resultText;
      ++m_recheckCount;
      m_recheckTimer = m_host.SetTimer(ctl::kTimerRecheck, kRecheckIntervalMs);
    } else {
      EndEntryWait();
      ShowEndButtons(m_installStatus);
    }
    return;
  }
  if (ShowReadableResult(*this, resultText, status, true) == 0 && m_partsLeft == 0)
    ShowSuccessNotice(m_infoText);
}

void ZOZIUpgradeDlg::RecheckVersions() {
  m_host.KillTimer(ctl::kTimerRecheck);
  m_recheckTimer = 0;
  if (m_resultShown == 1) return;
  if (!ReadVersionsBack()) {
    if (m_recheckCount < 2) {
      ++m_recheckCount;
      m_recheckTimer = m_host.SetTimer(ctl::kTimerRecheck, kRecheckIntervalMs);
    } else {
      ReportUnverifiedResult();
    }
    return;
  }
  if (ShowReadableResult(*this, std::string(), 0, false) == 0 && m_partsLeft == 0) {
    m_host.SetText(ctl::kNoticeText, kEntrySucceededText + m_display.versionText);
    ShowSuccessNotice(m_infoText);
  }
}

void ZOZIUpgradeDlg::ReportUnverifiedResult() {
  // The terminal's return may still verify it.
  m_attempt.End(AttemptOutcome::NotVerifiable, "0",
                "part " + m_attempt.PartText() + " was written, but the terminal could not be read back",
                true);
  m_host.SetText(ctl::kNoticeText, kEntryUnverifiedText);
  ShowStringMessage(159);
  m_installPhase = 255;
  EndEntryWait();
  ShowEndButtons(1);
}
