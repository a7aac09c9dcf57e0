#pragma once
// The window without a screen (MemoryDialogHost keeps every control, the list, the combo
// boxes and the registrations) with what a test inspects on top: message boxes, answered
// OK and recorded; file dialogs, cancelled; and the calls that matter for ordering
// appended to `journal`, which a FakeDeviceLibrary can share.
#include <optional>
#include <string>
#include <vector>

#include "wizard/MemoryDialogHost.h"

namespace testing_support {

struct MessageRecord {
  std::string text;
  std::string caption;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
};

class FakeDialogHost : public MemoryDialogHost {
 public:
  std::vector<MessageRecord> messages;
  std::vector<std::string> journal;

  // Rows as the terminal list would show them, nothing selected.
  void SetRows(const std::vector<std::vector<std::string>>& rows) {
    MemoryDialogHost::ListDeleteAllRows();
    for (const auto& cells : rows) ListInsertRow(ListRowCount(), cells);
  }

  // ---- DialogHost: what MemoryDialogHost leaves to the host ----
  uint16_t SystemLanguageId() const override { return 0x0409; }
  MsgAnswer MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override {
    messages.push_back({text, caption, buttons, icon});
    journal.push_back("MessageBox " + text);
    return MsgAnswer::Ok;
  }
  std::optional<std::string> FileDialog(const FileDialogRequest&) override { return std::nullopt; }
  void ShowAboutBox() override {}
  unsigned SetTimer(unsigned id, unsigned) override {
    journal.push_back("SetTimer " + std::to_string(id));
    return id;
  }
  void KillTimer(unsigned id) override { journal.push_back("KillTimer " + std::to_string(id)); }

  // Recorded in the journal, kept by MemoryDialogHost.
  void ListDeleteAllRows() override {
    MemoryDialogHost::ListDeleteAllRows();
    journal.push_back("ListDeleteAllRows");
  }
  void BeginWaitCursor() override {
    MemoryDialogHost::BeginWaitCursor();
    journal.push_back("BeginWaitCursor");
  }
  void EndWaitCursor() override {
    MemoryDialogHost::EndWaitCursor();
    journal.push_back("EndWaitCursor");
  }
};

}  // namespace testing_support
