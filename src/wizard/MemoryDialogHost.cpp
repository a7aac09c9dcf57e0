/*
 * Keeps the list, the drop-down lists and the device registrations as plain containers, with the
 * bounds checks a real control would make. Parallel vectors are changed together, so one index
 * fits both a row and its note, or a column and its width. Indexes out of range are clamped on
 * insertion and otherwise ignored or answered with an empty value.
 */
#include "wizard/MemoryDialogHost.h"

#include "wizard/ControlTable.h"

MemoryDialogHost::MemoryDialogHost() {
  for (const ControlSpec& c : WizardControls())
    m_controls[c.id] = ControlState{c.text, c.visible, c.enabled, false};
}

void MemoryDialogHost::AppendSystemMenuItem(unsigned commandId, const std::string& text) {
  m_systemMenu.emplace_back(commandId, text);
}

std::string MemoryDialogHost::GetText(int id) const {
  // An id outside the control table gets an entry by being read: empty text, visible, enabled, not
  // checked.
  return m_controls[id].text;
}
bool MemoryDialogHost::IsVisible(int id) const {
  return m_controls[id].visible;
}
bool MemoryDialogHost::IsEnabled(int id) const {
  return m_controls[id].enabled;
}
bool MemoryDialogHost::IsChecked(int id) const {
  return m_controls[id].checked;
}

void MemoryDialogHost::ListInsertColumn(int column, const std::string& header) {
  if (column < 0) return;
  // A column past the end is appended: 7 with two columns present becomes 2.
  if (static_cast<size_t>(column) > m_columns.size()) column = static_cast<int>(m_columns.size());
  m_columns.insert(m_columns.begin() + column, header);
  m_columnWidths.insert(m_columnWidths.begin() + column, 0);
}

int MemoryDialogHost::ListSizeColumnToHeader(int column) {
  // The width below counts bytes, not letters: "Gerät" has 6 bytes in UTF-8 and gets 6 * 6 + 12 =
  // 48.
  if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) return 0;
  // A nominal width: six pixels per character and a margin.
  m_columnWidths[column] = static_cast<int>(m_columns[column].size()) * 6 + 12;
  return m_columnWidths[column];
}

void MemoryDialogHost::ListSetColumnWidth(int column, int width) {
  if (column >= 0 && static_cast<size_t>(column) < m_columnWidths.size()) m_columnWidths[column] = width;
}

void MemoryDialogHost::ListDeleteAllRows() {
  m_rows.clear();
  m_rowNotes.clear();
  m_selectedRow = -1;
}

void MemoryDialogHost::ListInsertRow(int row, const std::vector<std::string>& cells) {
  if (row < 0 || static_cast<size_t>(row) > m_rows.size()) row = static_cast<int>(m_rows.size());
  m_rows.insert(m_rows.begin() + row, cells);
  m_rowNotes.insert(m_rowNotes.begin() + row, std::string());
  // Keeps the selection on the same row: with row 2 selected, an insertion at 1 moves it to 3, one
  // at 3 leaves it. No selection (-1) stays so.
  if (m_selectedRow >= row) ++m_selectedRow;
}

void MemoryDialogHost::ListSetRowNote(int row, const std::string& note) {
  if (row >= 0 && static_cast<size_t>(row) < m_rowNotes.size()) m_rowNotes[row] = note;
}

std::string MemoryDialogHost::ListCell(int row, int column) const {
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return {};
  const auto& cells = m_rows[row];
  if (column < 0 || static_cast<size_t>(column) >= cells.size()) return {};
  return cells[column];
}

int MemoryDialogHost::ComboCount(int id) const {
  // Looks up without inserting, so asking for an unknown list leaves no entry behind.
  auto it = m_combos.find(id);
  return it == m_combos.end() ? 0 : static_cast<int>(it->second.items.size());
}

int MemoryDialogHost::ComboSelected(int id) const {
  auto it = m_combos.find(id);
  return it == m_combos.end() ? -1 : it->second.selected;
}

void MemoryDialogHost::ComboSelect(int id, int index) {
  ComboState& combo = m_combos[id];
  // An index outside the items clears the selection: with three items, 3 gives -1.
  combo.selected = (index >= 0 && static_cast<size_t>(index) < combo.items.size()) ? index : -1;
}

std::string MemoryDialogHost::ComboItem(int id, int index) const {
  auto it = m_combos.find(id);
  if (it == m_combos.end() || index < 0 || static_cast<size_t>(index) >= it->second.items.size()) return {};
  return it->second.items[index];
}

NotifyHandle MemoryDialogHost::RegisterDeviceNotification(const std::string& interfaceClass) {
  const NotifyHandle handle = m_nextHandle++;
  // A class registered twice has two entries, so removing one handle leaves it covered by the
  // other.
  m_registrations[handle] = interfaceClass;
  return handle;
}

bool MemoryDialogHost::UnregisterDeviceNotification(NotifyHandle handle) {
  // False for a handle that is unknown or already removed.
  return m_registrations.erase(handle) == 1;
}

bool MemoryDialogHost::IsRegisteredFor(const std::string& interfaceClass) const {
  for (const auto& [handle, cls] : m_registrations)
    if (cls == interfaceClass) return true;
  return false;
}
