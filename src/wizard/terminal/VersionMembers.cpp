// The terminal's version text and the version rows 3 and 6 of the information panel.
#include "base/Versions.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

// Derives the version text and the three-part flag from the product information and firmware word,
// then formats the rows with them. Both rows derive afresh, so showing either one also rewrites
// m_threePart, which other members branch on.
void ZOZIUpgradeDlg::DeriveTerminalVersionText() {
  const TerminalVersionText derived = DeriveVersionText(m_productInfo, m_fwVersion);
  m_threePart = derived.threePart ? 1 : 0;
  m_fwVersionText = derived.text;
}

void ZOZIUpgradeDlg::ShowVersionBefore() {
  DeriveTerminalVersionText();
  m_host.SetText(ctl::kRowVersionBefore,
                 FormatVersionLabel(m_fwVersionText, m_threePart == 1, m_loaderVersion));
}

void ZOZIUpgradeDlg::ShowVersionAfter() {
  DeriveTerminalVersionText();
  m_host.SetText(ctl::kRowVersionAfter,
                 FormatVersionLabel(m_fwVersionText, m_threePart == 1, m_loaderVersionAfter));
}
