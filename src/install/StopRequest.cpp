// Closing the window or a stop signal during an installation: the wizard ends at once while
// no part is being written, else once the part has ended (cutting a part off could leave the
// terminal unable to start).
#include <utility>

#include "texts/HostTexts.h"
#include "wizard/ZOZIUpgradeDlg.h"

void ZOZIUpgradeDlg::OnStopRequest(bool signal) {
  if (m_installPhase != 0) {
    if (!signal) return;  // Cancel is enabled then: the close box is Cancel
    EndHistoryAttempt("interrupted");
    OnCancel();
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
  EndHistoryAttempt("interrupted");
  OnCancel();
}
