#pragma once
// What the window hands to the wizard: one call per user action, timer tick or device
// change. The window host only knows this interface, so it can be exercised without the
// whole wizard behind it.
#include <cstddef>
#include <cstdint>
#include <string>

class ZOZIUpgradeDlg;

class WizardHandlers {
 public:
  virtual ~WizardHandlers() = default;
  virtual void OnOK() = 0;
  virtual void OnCancel() = 0;
  virtual void OnNext() = 0;
  virtual void OnBack() = 0;
  virtual void OnSearch() = 0;
  virtual void OnBackupCheck() = 0;
  virtual void OnPackageSelChange() = 0;
  virtual void OnBackupSelChange() = 0;
  virtual void OnDeviceListItemChanged(bool selected) = 0;
  virtual void OnTimer(unsigned id) = 0;
  virtual void OnDeviceChange(uint32_t eventType, const uint8_t* record, size_t length) = 0;
  virtual void OnSysCommand(unsigned commandId) = 0;
  // The context-menu entry for a row of the terminal list (empty: none), and its action.
  virtual std::string RowMenuText(int row) {
    (void)row;
    return {};
  }
  virtual void OnRowMenu(int row) { (void)row; }
  // The window was closed while Cancel is disabled, or a stop signal arrived.
  virtual void OnStopRequest(bool signal) { (void)signal; }
  // The line an empty terminal list shows in itself (empty: none).
  virtual std::string EmptyListText() { return {}; }
};

// Forwards every call to the wizard dialog.
class DlgHandlers : public WizardHandlers {
 public:
  explicit DlgHandlers(ZOZIUpgradeDlg& dlg) : m_dlg(dlg) {}
  void OnOK() override;
  void OnCancel() override;
  void OnNext() override;
  void OnBack() override;
  void OnSearch() override;
  void OnBackupCheck() override;
  void OnPackageSelChange() override;
  void OnBackupSelChange() override;
  void OnDeviceListItemChanged(bool selected) override;
  void OnTimer(unsigned id) override;
  void OnDeviceChange(uint32_t eventType, const uint8_t* record, size_t length) override;
  void OnSysCommand(unsigned commandId) override;
  std::string RowMenuText(int row) override;
  void OnRowMenu(int row) override;
  void OnStopRequest(bool signal) override;
  std::string EmptyListText() override;

 private:
  ZOZIUpgradeDlg& m_dlg;
};
