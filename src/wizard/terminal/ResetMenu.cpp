// ZOZIUpgradeDlg members: the list's menu entry that returns a terminal in DFU mode to
// run-time mode.
#include "device/TerminalReset.h"
#include "texts/HostTexts.h"
#include "wizard/ZOZIUpgradeDlg.h"

std::string ZOZIUpgradeDlg::ResetMenuText(int row) const {
  if (m_step != 0 || m_installPhase != 255 || row < 0 || row >= m_host.ListRowCount()) return {};
  if (!DescribesDfuMode(m_host.ListCell(row, 1))) return {};
  return texts::HostTextFor(texts::HostText::ResetMenuEntry, texts::LanguageFromOffset(m_langOffset),
                            m_host.ListCell(row, 2));
}

void ZOZIUpgradeDlg::OnResetTerminal(int row) {
  if (ResetMenuText(row).empty()) return;
  const std::string id = m_host.ListCell(row, 2).substr(0, kDeviceIdLength);
  BeginWait();
  const TerminalResetResult result = ResetTerminal(m_library, id);
  EndWait();
  m_host.MessageBox(result == TerminalResetResult::kNoLock
                        ? m_library.LockProblem()
                        : TerminalResetMessage(result, texts::LanguageFromOffset(m_langOffset), id),
                    m_host.AppTitle(), MsgButtons::Ok,
                    TerminalResetDone(result) ? MsgIcon::Information : MsgIcon::Error);
  // The list shows the terminal in its new mode (the bus notifications follow as well).
  FillDeviceList();
}
