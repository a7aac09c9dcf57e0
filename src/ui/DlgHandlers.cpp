/*
 * Passes events on to the wizard dialog in m_dlg, mostly one call for one call, so that whoever
 * raises them needs only DlgHandlers and the logic stays in the dialog.
 */
#include "device/EmptyTerminalList.h"
#include "ui/WizardHandlers.h"
#include "wizard/ZOZIUpgradeDlg.h"

void DlgHandlers::OnOK() {
  m_dlg.OnOK();
}
void DlgHandlers::OnStopRequest(bool signal) {
  m_dlg.OnStopRequest(signal);
}
void DlgHandlers::OnCancel() {
  m_dlg.OnCancel();
}
void DlgHandlers::OnNext() {
  m_dlg.OnNext();
}
void DlgHandlers::OnBack() {
  m_dlg.OnBack();
}
void DlgHandlers::OnSearch() {
  m_dlg.OnSearch();
}
void DlgHandlers::OnBackupCheck() {
  m_dlg.OnBackupCheck();
}
void DlgHandlers::OnPackageSelChange() {
  m_dlg.OnPackageSelChange();
}
void DlgHandlers::OnBackupSelChange() {
  m_dlg.OnBackupSelChange();
}
void DlgHandlers::OnDeviceListItemChanged(bool selected) {
  m_dlg.OnDeviceListItemChanged(selected);
}
void DlgHandlers::OnTimer(unsigned id) {
  m_dlg.OnTimer(id);
}
void DlgHandlers::OnDeviceChange(uint32_t eventType, const uint8_t* record, size_t length) {
  m_dlg.OnDeviceChange(eventType, record, length);
}
void DlgHandlers::OnSysCommand(unsigned commandId) {
  m_dlg.OnSysCommand(commandId);
}

// Pairs with OnRowMenu: this asks the dialog for the text of the reset entry, that one has the
// dialog act on the row.
std::string DlgHandlers::RowMenuText(int row) {
  return m_dlg.ResetMenuText(row);
}

// Worked out from the dialog's step, the host's row count and the language offset at the moment of
// the call, so ask again after one of them changes.
std::string DlgHandlers::EmptyListText() {
  return EmptyTerminalListText(m_dlg.m_step, m_dlg.Host().ListRowCount(), m_dlg.m_langOffset);
}

void DlgHandlers::OnRowMenu(int row) {
  m_dlg.OnResetTerminal(row);
}
