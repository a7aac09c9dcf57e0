// The end of one entry: polling stops, the cursor moves on, the result is composed and the
// terminal is read back.
#include "device/DeviceLibrary.h"
#include "install/EntryResults.h"
#include "install/ProgressRules.h"
#include "texts/HostTexts.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

void ZOZIUpgradeDlg::FinishEntry(int32_t status) {
  m_host.KillTimer(ctl::kTimerStatus);
  m_statusTimer = 0;
  m_manifesting = 0;
  m_installPhase = 3;
  RecordCommittedBackup();
  RecordPartEnd(status);
  m_host.SetText(ctl::kPageFrame, kInstallHeadingText);
  m_host.Show(ctl::kSpinner, false);
  m_host.SetText(ctl::kNoticeText, LoadString(166));

  if (m_package != nullptr && m_package->cursor != nullptr) m_package->cursor = m_package->cursor->next.get();
  m_partsLeft = m_package != nullptr ? CountNodes(m_package->cursor) : 0;
  if (status == 0 && m_partsLeft > 0) {
    m_host.Enable(ctl::kCancel, false);
  } else {
    m_host.Show(ctl::kNext, false);
    m_host.Enable(ctl::kCancel, true);
  }

  std::string result;
  if (status == 0 && m_partsLeft > 0) {
    const int done = m_partCount - m_partsLeft;
    result = PartResultText(LoadString(187), done, m_partCount, LoadString(189), LoadString(183));
    m_host.SetText(ctl::kPartCounter, FormatNumbers("(%d/%d)", done + 1, m_partCount));
  } else if (status == 0) {
    result = kEntrySucceededText;
  } else {
    m_installStatus = status;
    m_host.SetText(ctl::kHint, LoadString(100));
    m_host.Show(ctl::kHint, true);
    result = kEntryFailedText;
    // Set before the message: while it is open the terminal's return may show its
    // versions after this text, and the entry is not ended a second time afterwards.
    m_host.SetText(ctl::kNoticeText, result);
    // The message box keeps the queue running; timer 1 is already stopped.
    // The status keeps its own text; what the host knows of the cause goes beside it.
    m_failureCause = m_library.LastFailureCause();
    const std::string details = FailureCauseText(m_failureCause, WindowLanguage(), m_backupPath);
    const int stringId = FinalStatusStringId(status);
    if (stringId != 0)
      ShowStringMessage(stringId, MsgButtons::Ok, details);
    else if (status == kStatusUnknownTerminalError)
      ShowUnknownTerminalError();
    else
      ShowConfigNotStartedNotice();
  }

  // Page 5 is set before the read-back: when the terminal reads back at once, the read-back
  // performs the Next action of a finished part right away, and that action must find page 5
  // to clear the page before the next part's page is laid out. Set afterwards, it would
  // overwrite the page the next part is waiting on.
  if (m_partsLeft > 0) {
    m_display = ProgressDisplayState{};
    m_step = 5;
  }
  FirstReadBack(result, status);
}

void ZOZIUpgradeDlg::ShowUnknownTerminalError() {
  const texts::Language language = texts::LanguageFromOffset(m_langOffset);
  uint8_t byte = 0;
  const std::string text =
      m_library.LastTerminalStatus(&byte)
          ? texts::HostTextFor(texts::HostText::UnknownTerminalError, language, std::to_string(byte))
          : texts::HostTextFor(texts::HostText::UnknownTerminalErrorNoStatus, language);
  m_host.MessageBox(text, m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
}
