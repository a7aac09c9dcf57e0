#pragma once
// The DialogHost of the real window: controls by id over Qt widgets, modal boxes that keep
// the event loop running, timers by id, the wait cursor and the terminal library's bus
// notifications. Events go to a WizardHandlers (the wizard dialog in the program).
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "device/Clock.h"
#include "ui/WizardWindow.h"
#include "wizard/DialogHost.h"

class DeviceLibrary;
struct FleetWindowSetup;
struct WizardSettings;
class QSocketNotifier;
class QTimer;
class QTreeWidget;
class QComboBox;
class WizardHandlers;

class QtDialogHost : public QObject, public DialogHost {
  Q_OBJECT

 public:
  // Needs a QApplication. The window exists from here on but is shown only by Exec().
  explicit QtDialogHost(DeviceLibrary& library);
  ~QtDialogHost() override;

  void SetHandlers(WizardHandlers* handlers) { m_handlers = handlers; }
  // Shows the window and runs it modally until EndDialog; at once if it has already ended.
  int Exec();
  WizardWindow& Window() { return *m_window; }
  bool Ended() const { return m_ended; }
  // The installation history window (ui/HistoryWindow.cpp), modal like a message box.
  // The attempt selected there last is offered first for a support report.
  void ShowHistory(const std::string& historyFile);
  // Which recorded attempt a support report is about (ui/SupportReportDialog.cpp); nothing
  // when the user cancels. Empty when no attempt is recorded.
  std::optional<std::string> ChooseReportAttempt(const std::string& historyFile);

  // Window
  void SetCaption(const std::string& caption) override;
  void SetWindowIcon(int iconId) override;
  void AppendSystemMenuItem(unsigned commandId, const std::string& text) override;
  std::string AppTitle() const override;
  uint16_t SystemLanguageId() const override;

  // Controls by id
  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) const override;
  void Show(int id, bool visible) override;
  bool IsVisible(int id) const override;
  void Enable(int id, bool enabled) override;
  bool IsEnabled(int id) const override;
  void SetFocus(int id) override;
  void SetImage(int id, int bitmapId) override;
  void SetFont(int id, const std::string& face, int height, int weight) override;

  // List view
  void ListInsertColumn(int column, const std::string& header) override;
  int ListSizeColumnToHeader(int column) override;
  void ListSetColumnWidth(int column, int width) override;
  void ListSetFullRowSelect() override;
  void ListDeleteAllRows() override;
  void ListInsertRow(int row, const std::vector<std::string>& cells) override;
  void ListSetRowNote(int row, const std::string& note) override;
  int ListRowCount() const override;
  std::string ListCell(int row, int column) const override;
  int ListSelectedRow() const override;

  // Drop-down lists
  void ComboReset(int id) override;
  void ComboAdd(int id, const std::string& text) override;
  int ComboCount(int id) const override;
  int ComboSelected(int id) const override;
  void ComboSelect(int id, int index) override;
  std::string ComboItem(int id, int index) const override;

  bool IsChecked(int id) const override;
  void ProgressSetRange(int low, int high) override;
  void ProgressSetPos(int pos) override;

  MsgAnswer MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  MsgAnswer DetailedMessageBox(const std::string& text, const std::string& details,
                               const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
  void ShowAboutBox() override;

  unsigned SetTimer(unsigned id, unsigned intervalMs) override;
  void KillTimer(unsigned id) override;

  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  NotifyHandle RegisterDeviceNotification(const std::string& interfaceClass) override;
  bool UnregisterDeviceNotification(NotifyHandle handle) override;

  void EndDialog(int result) override;
  // A stop signal (SIGTERM, SIGHUP, SIGINT) reached the window: the wizard stops at its next
  // safe point.
  void RequestStop();
  // The window for several terminals over this window, modal; its exit code.
  int ShowFleetWindow(const FleetWindowSetup& setup, const WizardSettings& settings);

 private:
  void ConnectControls();
  // Runs one handler, then looks again when the next bus notification is due: a handler
  // may have started something in the terminal library that schedules one.
  void Deliver(const std::function<void(WizardHandlers&)>& call);
  void WatchDeviceEvents();
  void ArmDeviceEventTimer(uint64_t minimumWaitMs = 0);
  void PumpDeviceEvents();
  bool IsRegisteredFor(const std::string& interfaceClass) const;
  QWidget* PrepareModal();
  void ApplyWindowIcon();
  QTreeWidget* List() const;
  QComboBox* Combo(int id) const;

  DeviceLibrary& m_library;
  SteadyClock m_clock;
  WizardHandlers* m_handlers = nullptr;
  std::unique_ptr<WizardWindow> m_window;
  std::optional<int> m_pendingIcon;  // set, not yet decoded
  std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
  std::unique_ptr<QTimer> m_deviceTimer;
  std::unique_ptr<QSocketNotifier> m_deviceNotifier;
  std::map<NotifyHandle, std::string> m_registrations;
  NotifyHandle m_nextHandle = 1;
  bool m_listUpdating = false;
  int m_waitDepth = 0;
  int m_result = 0;
  bool m_ended = false;
  bool m_stopSignalled = false;  // a stop signal arrived: boxes close with the wizard's end
  std::string m_historyChoice;   // the attempt last selected in the history window
};
