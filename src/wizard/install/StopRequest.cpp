// Closing the window or a stop signal during an installation: the wizard ends at once while
// no part is being written or the running part has not changed the terminal's flash yet, else
// once the part has ended (cutting a part off could leave the terminal unable to start).
#include <utility>

#include "device/DeviceLibrary.h"
#include "texts/HostTexts.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

void ZOZIUpgradeDlg::OnStopRequest(bool signal) {
  if (m_installPhase != 0) {
    if (!signal) return;  // Cancel is enabled then: the close box is Cancel
    EndAttemptInterrupted();
    OnCancel();
    return;
  }
  if (AbortUntouchedPart()) {
    // The way back to run-time mode takes as long as the terminal's re-enumeration: say why
    // the window stays.
    m_host.SetText(ctl::kNoticeText, texts::HostTextFor(texts::HostText::StoppingUntouched,
                                                        texts::LanguageFromOffset(m_langOffset)));
    return;
  }
  m_stopAfterPart = true;
  // Said once: a second close while the part runs changes nothing.
  if (std::exchange(m_closeAfterPart, true) || signal) return;
  ShowTextMessage(
      texts::HostTextFor(texts::HostText::ClosesAfterPart, texts::LanguageFromOffset(m_langOffset)));
}

void ZOZIUpgradeDlg::CloseAtSafePoint(int failed) {
  m_closeAfterPart = false;
  if (failed == 0 && m_partsLeft == 0) {
    OnOK();
    return;
  }
  EndAttemptInterrupted();
  OnCancel();
}

bool ZOZIUpgradeDlg::AbortUntouchedPart() {
  if (m_stoppingPart) return true;
  if (m_installPhase != 0) return false;
  switch (m_attempt.Phase()) {
    case AttemptPhase::Start:
    case AttemptPhase::Initialisation:
    case AttemptPhase::Pin:
    case AttemptPhase::Upload: break;
    default: return false;
  }
  // The library decides last: it may have begun the download since the last poll.
  if (!m_library.AbortUpgrade()) return false;
  m_stoppingPart = true;
  m_stopAfterPart = true;
  return true;
}

void ZOZIUpgradeDlg::EndStoppedPart(int32_t status) {
  m_host.KillTimer(ctl::kTimerStatus);
  m_host.KillTimer(ctl::kTimerSpin);
  m_statusTimer = 0;
  m_stoppingPart = false;
  m_closeAfterPart = false;
  m_installPhase = 255;
  EndEntryWait();
  RecordPartEnd(status);
  m_stopFacts = StopFacts{m_attempt.PartsWritten(), m_partCount, m_attempt.PartText()};
  m_attempt.End(AttemptOutcome::Interrupted, std::to_string(status),
                StopText(*m_stopFacts, texts::Language::English));
  OnCancel();
}
