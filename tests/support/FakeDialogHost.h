#pragma once
// A recording DialogHost for tests: keeps every control's state, the list rows and
// selection, the combo boxes, timers and notification registrations, records message
// boxes and file dialogs and answers them from a script (Ok / no file when the script is
// empty). Calls that matter for ordering are also appended to `journal`, which a
// FakeDeviceLibrary can share.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "wizard/DialogHost.h"

namespace testing_support {

struct ControlState {
  std::string text;
  bool visible = true;
  bool enabled = true;
  int image = 0;
  std::string fontFace;
  int fontHeight = 0;
  int fontWeight = 0;
};

struct MessageRecord {
  std::string text;
  std::string caption;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  MsgAnswer answer = MsgAnswer::Ok;
};

struct TimerRecord {
  unsigned id = 0;
  unsigned intervalMs = 0;
};

class FakeDialogHost : public DialogHost {
 public:
  // ---- script and inspection ----
  std::map<int, ControlState> controls;
  std::vector<std::string> columns;
  std::map<int, int> columnWidths;
  bool fullRowSelect = false;
  std::vector<std::vector<std::string>> rows;
  int selectedRow = -1;
  std::map<int, std::vector<std::string>> combos;
  std::map<int, int> comboSelection;
  std::set<int> checked;
  int progressLow = 0, progressHigh = 100, progressPos = 0;

  std::deque<MsgAnswer> messageAnswers;  // scripted answers, Ok when empty
  std::vector<MessageRecord> messages;
  // Runs while a message box is "open" (timers and device changes may arrive then).
  std::function<void(const MessageRecord&)> whileMessageOpen;

  std::deque<std::optional<std::string>> fileAnswers;  // nullopt = dialog cancelled
  std::vector<FileDialogRequest> fileDialogs;
  int aboutBoxes = 0;

  std::map<unsigned, unsigned> activeTimers;  // id -> interval
  std::vector<TimerRecord> timersSet;
  std::vector<unsigned> timersKilled;

  int waitDepth = 0;  // > 0 while the wait cursor is shown
  int waitBegins = 0;
  int waitEnds = 0;

  std::vector<std::string> registeredClasses;
  std::vector<NotifyHandle> unregistered;
  NotifyHandle nextHandle = 100;

  std::string caption;
  int windowIcon = 0;
  std::vector<std::pair<unsigned, std::string>> systemMenu;
  std::string appTitle = "zozi-upgrade";
  uint16_t languageId = 0x0409;
  std::optional<int> endResult;
  int focus = 0;

  std::vector<std::string> journal;

  // Controls as the window creates them: hidden ones hidden, Next and Finish disabled.
  void ApplyInitialLayout() {
    for (int id : {1012, 1015, 1013, 1004, 1007, 1005, 1011, 1006, 1}) controls[id].visible = false;
    for (int id : {1010, 1}) controls[id].enabled = false;
  }

  // The user's click on a row (-1: on empty space). The test then calls the handler.
  void SelectRowForTest(int row) { selectedRow = row; }

  const ControlState& Control(int id) { return controls[id]; }
  std::string Text(int id) { return controls[id].text; }
  const MessageRecord* LastMessage() const { return messages.empty() ? nullptr : &messages.back(); }
  std::string Cell(int row, int column) const { return ListCell(row, column); }

  // ---- DialogHost ----
  void SetCaption(const std::string& text) override { caption = text; }
  void SetWindowIcon(int iconId) override { windowIcon = iconId; }
  void AppendSystemMenuItem(unsigned commandId, const std::string& text) override {
    systemMenu.emplace_back(commandId, text);
  }
  std::string AppTitle() const override { return appTitle; }
  uint16_t SystemLanguageId() const override { return languageId; }

  void SetText(int id, const std::string& text) override { controls[id].text = text; }
  std::string GetText(int id) const override { return Find(id).text; }
  void Show(int id, bool visible) override { controls[id].visible = visible; }
  bool IsVisible(int id) const override { return Find(id).visible; }
  void Enable(int id, bool enabled) override { controls[id].enabled = enabled; }
  bool IsEnabled(int id) const override { return Find(id).enabled; }
  void SetFocus(int id) override { focus = id; }
  void SetImage(int id, int bitmapId) override { controls[id].image = bitmapId; }
  void SetFont(int id, const std::string& face, int height, int weight) override {
    ControlState& c = controls[id];
    c.fontFace = face;
    c.fontHeight = height;
    c.fontWeight = weight;
  }

  void ListInsertColumn(int column, const std::string& header) override {
    if (column < 0) return;
    if (static_cast<size_t>(column) >= columns.size()) columns.resize(column + 1);
    columns[column] = header;
  }
  int ListSizeColumnToHeader(int column) override {
    const int width = column >= 0 && static_cast<size_t>(column) < columns.size()
                          ? static_cast<int>(columns[column].size()) * 6 + 12
                          : 0;
    columnWidths[column] = width;
    return width;
  }
  void ListSetColumnWidth(int column, int width) override { columnWidths[column] = width; }
  void ListSetFullRowSelect() override { fullRowSelect = true; }
  void ListDeleteAllRows() override {
    rows.clear();
    selectedRow = -1;
    journal.push_back("ListDeleteAllRows");
  }
  void ListInsertRow(int row, const std::vector<std::string>& cells) override {
    const size_t at = row < 0 ? 0 : std::min(static_cast<size_t>(row), rows.size());
    rows.insert(rows.begin() + at, cells);
  }
  int ListRowCount() const override { return static_cast<int>(rows.size()); }
  std::string ListCell(int row, int column) const override {
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return {};
    const auto& cells = rows[row];
    return column >= 0 && static_cast<size_t>(column) < cells.size() ? cells[column] : std::string();
  }
  int ListSelectedRow() const override {
    return selectedRow >= 0 && selectedRow < ListRowCount() ? selectedRow : -1;
  }

  void ComboReset(int id) override {
    combos[id].clear();
    comboSelection[id] = -1;
  }
  void ComboAdd(int id, const std::string& text) override { combos[id].push_back(text); }
  int ComboCount(int id) const override {
    auto it = combos.find(id);
    return it == combos.end() ? 0 : static_cast<int>(it->second.size());
  }
  int ComboSelected(int id) const override {
    auto it = comboSelection.find(id);
    return it == comboSelection.end() ? -1 : it->second;
  }
  void ComboSelect(int id, int index) override {
    comboSelection[id] = index >= 0 && index < ComboCount(id) ? index : -1;
  }
  std::string ComboItem(int id, int index) const override {
    auto it = combos.find(id);
    if (it == combos.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return {};
    return it->second[index];
  }

  bool IsChecked(int id) const override { return checked.count(id) != 0; }
  void ProgressSetRange(int low, int high) override {
    progressLow = low;
    progressHigh = high;
  }
  void ProgressSetPos(int pos) override { progressPos = pos; }

  MsgAnswer MessageBox(const std::string& text, const std::string& boxCaption, MsgButtons buttons,
                       MsgIcon icon) override {
    MessageRecord record{text, boxCaption, buttons, icon, MsgAnswer::Ok};
    if (!messageAnswers.empty()) {
      record.answer = messageAnswers.front();
      messageAnswers.pop_front();
    }
    messages.push_back(record);
    journal.push_back("MessageBox " + text);
    if (whileMessageOpen) whileMessageOpen(record);
    return record.answer;
  }
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override {
    fileDialogs.push_back(request);
    if (fileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  void ShowAboutBox() override { ++aboutBoxes; }

  unsigned SetTimer(unsigned id, unsigned intervalMs) override {
    activeTimers[id] = intervalMs;
    timersSet.push_back({id, intervalMs});
    journal.push_back("SetTimer " + std::to_string(id));
    return id;
  }
  void KillTimer(unsigned id) override {
    activeTimers.erase(id);
    timersKilled.push_back(id);
    journal.push_back("KillTimer " + std::to_string(id));
  }

  void BeginWaitCursor() override {
    ++waitDepth;
    ++waitBegins;
    journal.push_back("BeginWaitCursor");
  }
  void EndWaitCursor() override {
    --waitDepth;
    ++waitEnds;
    journal.push_back("EndWaitCursor");
  }

  NotifyHandle RegisterDeviceNotification(const std::string& interfaceClass) override {
    registeredClasses.push_back(interfaceClass);
    return nextHandle++;
  }
  bool UnregisterDeviceNotification(NotifyHandle handle) override {
    unregistered.push_back(handle);
    return true;
  }

  void EndDialog(int result) override { endResult = result; }

 private:
  const ControlState& Find(int id) const {
    static const ControlState kUntouched;
    auto it = controls.find(id);
    return it == controls.end() ? kUntouched : it->second;
  }
};

}  // namespace testing_support
