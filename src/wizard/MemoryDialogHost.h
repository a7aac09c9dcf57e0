/*
 * Stores what the wizard sets through the DialogHost calls and hands it back through the same
 * interface or the plain accessors. User actions enter through SelectRow and SetChecked, which
 * change the state without raising an event. Message boxes, the file dialog, the About box, timers
 * and the system language stay pure virtual, so a derived host has to supply them before an object
 * can be made.
 */
#pragma once
// A window without a screen: keeps the state of every control in memory. The script host
// and the CLI host build on it; they add the clock, the answers and the output.
#include <map>
#include <string>
#include <vector>

#include "wizard/DialogHost.h"

// The defaults apply to an id that is not in the control table; the constructor overwrites them
// for those that are.
struct ControlState {
  std::string text;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
};

// `selected` is an index into `items`, or -1. Adding only appends, so a selection stays valid
// until it is changed or the list is reset.
struct ComboState {
  std::vector<std::string> items;
  int selected = -1;
};

class MemoryDialogHost : public DialogHost {
 public:
  MemoryDialogHost();

  void SetCaption(const std::string& caption) override { m_caption = caption; }
  void SetWindowIcon(int iconId) override { m_iconId = iconId; }
  void AppendSystemMenuItem(unsigned commandId, const std::string& text) override;
  std::string AppTitle() const override { return "zozi-upgrade"; }

  void SetText(int id, const std::string& text) override { m_controls[id].text = text; }
  std::string GetText(int id) const override;
  void Show(int id, bool visible) override { m_controls[id].visible = visible; }
  bool IsVisible(int id) const override;
  void Enable(int id, bool enabled) override { m_controls[id].enabled = enabled; }
  bool IsEnabled(int id) const override;
  void SetFocus(int id) override { m_focus = id; }
  // Pictures and fonts leave no trace in the state, so nothing can be read back about them.
  void SetImage(int, int) override {}
  void SetFont(int, const std::string&, int, int) override {}

  void ListInsertColumn(int column, const std::string& header) override;
  int ListSizeColumnToHeader(int column) override;
  void ListSetColumnWidth(int column, int width) override;
  void ListSetFullRowSelect() override {}
  void ListDeleteAllRows() override;
  void ListInsertRow(int row, const std::vector<std::string>& cells) override;
  void ListSetRowNote(int row, const std::string& note) override;
  int ListRowCount() const override { return static_cast<int>(m_rows.size()); }
  std::string ListCell(int row, int column) const override;
  int ListSelectedRow() const override { return m_selectedRow; }

  // Replaces the whole state, so the selection returns to -1 along with the items; an unknown id
  // gets an empty list.
  void ComboReset(int id) override { m_combos[id] = ComboState{}; }
  void ComboAdd(int id, const std::string& text) override { m_combos[id].items.push_back(text); }
  int ComboCount(int id) const override;
  int ComboSelected(int id) const override;
  void ComboSelect(int id, int index) override;
  std::string ComboItem(int id, int index) const override;

  bool IsChecked(int id) const override;
  void ProgressSetRange(int low, int high) override { m_progressLow = low, m_progressHigh = high; }
  // Stored as given, not fitted to the range: 150 in a range of 0 to 100 reads back as 150.
  void ProgressSetPos(int pos) override { m_progressPos = pos; }

  void BeginWaitCursor() override { ++m_waitDepth; }
  // Calls nest: two begins and one end leave a depth of 1. An end without a begin is ignored, so
  // the depth does not fall below 0 and the next begin counts as 1.
  void EndWaitCursor() override {
    if (m_waitDepth > 0) --m_waitDepth;
  }

  NotifyHandle RegisterDeviceNotification(const std::string& interfaceClass) override;
  bool UnregisterDeviceNotification(NotifyHandle handle) override;
  // Only records the result; it stops no loop. The host that drives the wizard has to look at
  // EndResult() and finish. A later call overwrites the earlier result.
  void EndDialog(int result) override { m_endResult = result; }

  // What a user does (used by the hosts that drive the wizard).
  void SelectRow(int row) { m_selectedRow = row; }
  void SetChecked(int id, bool checked) { m_controls[id].checked = checked; }

  // What the hosts read.
  int EndResult() const { return m_endResult; }
  const std::string& Caption() const { return m_caption; }
  int ProgressPos() const { return m_progressPos; }
  int WaitDepth() const { return m_waitDepth; }
  int Focus() const { return m_focus; }
  const std::vector<std::vector<std::string>>& Rows() const { return m_rows; }
  // The note line under each row, empty for none.
  const std::vector<std::string>& RowNotes() const { return m_rowNotes; }
  const std::vector<std::string>& Columns() const { return m_columns; }
  const std::vector<int>& ColumnWidths() const { return m_columnWidths; }
  const std::map<NotifyHandle, std::string>& Registrations() const { return m_registrations; }
  const std::vector<std::pair<unsigned, std::string>>& SystemMenu() const { return m_systemMenu; }
  // True when some registration covers the class of a notification record.
  bool IsRegisteredFor(const std::string& interfaceClass) const;

 protected:
  // Mutable because the const getters use operator[], which inserts an entry for a missing id. A
  // reference into the map stays valid when that happens.
  mutable std::map<int, ControlState> m_controls;
  std::map<int, ComboState> m_combos;

 private:
  std::string m_caption;
  int m_iconId = 0;
  int m_focus = 0;
  std::vector<std::string> m_columns;
  // Has one entry per column, at the same index as m_columns; 0 until the column is sized.
  std::vector<int> m_columnWidths;
  std::vector<std::vector<std::string>> m_rows;
  std::vector<std::string> m_rowNotes;  // beside m_rows
  // Index into m_rows, or -1 for none. SelectRow stores its argument unchecked, while ListCell
  // answers an index out of range with an empty text.
  int m_selectedRow = -1;
  int m_progressLow = 0, m_progressHigh = 100, m_progressPos = 0;
  int m_waitDepth = 0;
  // 0 until EndDialog is called; both dialog results differ from 0, so 0 means that no end has
  // been asked for.
  int m_endResult = 0;
  // Starts at 1 because 0 is the handle value for none, and only counts up, so the handle of a
  // removed registration is not given out again.
  NotifyHandle m_nextHandle = 1;
  std::map<NotifyHandle, std::string> m_registrations;
  std::vector<std::pair<unsigned, std::string>> m_systemMenu;
};
