#pragma once
// The seam between the wizard and a window toolkit. ZOZIUpgradeDlg only ever talks to
// a DialogHost: the Qt host shows a real window, the script host plays scenarios on a
// virtual clock and writes a transcript, the CLI host runs unattended.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// OkCancelSafe: a question whose yes cannot be undone; Cancel is the default button.
enum class MsgButtons { Ok, OkCancel, OkCancelSafe };
enum class MsgIcon { None, Information, Question, Error };
enum class MsgAnswer { Ok, Cancel };

// Dialog results, as the modal run reports them.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

struct FileDialogRequest {
  bool save = false;             // file-save dialog, else file-open
  std::string defaultExtension;  // "ppu", "bak"
  std::string initialName;       // "*.ppu"
  std::string filter;            // "PPU Files (*.ppu) |*.ppu|All Files (*.*) |*.*||"
  bool fileMustExist = false;
  bool hideReadOnly = true;
};

using NotifyHandle = std::uintptr_t;  // 0 = none

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Window
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetWindowIcon(int iconId) = 0;
  virtual void AppendSystemMenuItem(unsigned commandId, const std::string& text) = 0;
  virtual std::string AppTitle() const = 0;  // executable name without extension
  virtual uint16_t SystemLanguageId() const = 0;

  // Controls by id
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string GetText(int id) const = 0;
  virtual void Show(int id, bool visible) = 0;
  virtual bool IsVisible(int id) const = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void SetFocus(int id) = 0;
  virtual void SetImage(int id, int bitmapId) = 0;
  virtual void SetFont(int id, const std::string& face, int height, int weight) = 0;

  // List view 1003 (report view, full-row selection)
  virtual void ListInsertColumn(int column, const std::string& header) = 0;
  virtual int ListSizeColumnToHeader(int column) = 0;  // returns the new width
  virtual void ListSetColumnWidth(int column, int width) = 0;
  virtual void ListSetFullRowSelect() = 0;
  virtual void ListDeleteAllRows() = 0;
  virtual void ListInsertRow(int row, const std::vector<std::string>& cells) = 0;
  virtual int ListRowCount() const = 0;
  virtual std::string ListCell(int row, int column) const = 0;
  virtual int ListSelectedRow() const = 0;  // -1 = none
  // A line shown with a row (a terminal that cannot be opened and what to do); empty: none.
  virtual void ListSetRowNote(int row, const std::string& note) { (void)row, (void)note; }

  // Drop-down lists 1004 and 1013
  virtual void ComboReset(int id) = 0;
  virtual void ComboAdd(int id, const std::string& text) = 0;
  virtual int ComboCount(int id) const = 0;
  virtual int ComboSelected(int id) const = 0;  // -1 = none
  virtual void ComboSelect(int id, int index) = 0;
  virtual std::string ComboItem(int id, int index) const = 0;

  // Check box 1012 and progress bar 1005
  virtual bool IsChecked(int id) const = 0;
  virtual void ProgressSetRange(int low, int high) = 0;
  virtual void ProgressSetPos(int pos) = 0;

  // Modal boxes; timers and device changes keep arriving while one is open.
  virtual MsgAnswer MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                               MsgIcon icon) = 0;
  // The same box with a further explanation beside its text (shown on request in the
  // window, printed by the other hosts). A host without a place for it shows the box alone.
  virtual MsgAnswer DetailedMessageBox(const std::string& text, const std::string& details,
                                       const std::string& caption, MsgButtons buttons, MsgIcon icon) {
    (void)details;
    return MessageBox(text, caption, buttons, icon);
  }
  virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;
  virtual void ShowAboutBox() = 0;

  // Timers by id; events arrive as OnTimer(id).
  virtual unsigned SetTimer(unsigned id, unsigned intervalMs) = 0;
  virtual void KillTimer(unsigned id) = 0;

  // Wait cursor over the whole window while a blocking device call runs.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Device-interface notifications for one interface class ("{GUID}").
  virtual NotifyHandle RegisterDeviceNotification(const std::string& interfaceClass) = 0;
  virtual bool UnregisterDeviceNotification(NotifyHandle handle) = 0;

  // Ends the modal run with kDialogOk or kDialogCancel.
  virtual void EndDialog(int result) = 0;
};
