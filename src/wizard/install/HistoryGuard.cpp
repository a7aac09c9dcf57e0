// ZOZIUpgradeDlg members: no installation starts that the history cannot record, unless the
// user allows it.
#include "install/InstallHistory.h"
#include "texts/HostTexts.h"
#include "wizard/ZOZIUpgradeDlg.h"

std::string ZOZIUpgradeDlg::UnrecordedText(texts::Language language) const {
  return texts::HostTextFor(texts::HostText::HistoryUnwritable, language, m_settings.historyFile,
                            m_history.LastError());
}

bool ZOZIUpgradeDlg::RecordingAllowed() {
  if (!m_history.LastWriteFailed() || m_attempt.PartsWritten() > 0) return true;
  if (m_settings.unrecordedOk || m_unrecordedAllowed) return true;
  if (m_settings.historyVia != "window") return false;
  const std::string question =
      texts::HostTextFor(texts::HostText::HistoryUnwritableQuestion, WindowLanguage(), m_settings.historyFile,
                         m_history.LastError());
  // The safe answer is the default: no installation without a record.
  m_unrecordedAllowed = m_host.MessageBox(question, m_host.AppTitle(), MsgButtons::OkCancelSafe,
                                          MsgIcon::Question) == MsgAnswer::Ok;
  return m_unrecordedAllowed;
}
