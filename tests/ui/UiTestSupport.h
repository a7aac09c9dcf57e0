#pragma once
// Helpers of the window tests: a WizardHandlers that records what reaches it, running the
// event loop for a while, and answering modal boxes as they open.
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/WizardHandlers.h"

namespace ui_test {

class RecordingHandlers : public WizardHandlers {
 public:
  std::vector<std::string> calls;
  std::vector<unsigned> timers;
  std::vector<std::vector<uint8_t>> deviceRecords;
  std::function<void(unsigned)> whileTimer;  // runs inside OnTimer

  void OnOK() override { calls.push_back("OK"); }
  void OnCancel() override { calls.push_back("Cancel"); }
  void OnNext() override { calls.push_back("Next"); }
  void OnBack() override { calls.push_back("Back"); }
  void OnSearch() override { calls.push_back("Search"); }
  void OnBackupCheck() override { calls.push_back("BackupCheck"); }
  void OnPackageSelChange() override { calls.push_back("PackageSelChange"); }
  void OnBackupSelChange() override { calls.push_back("BackupSelChange"); }
  void OnDeviceListItemChanged(bool selected) override {
    calls.push_back(selected ? "ListSelected" : "ListUnselected");
  }
  void OnTimer(unsigned id) override {
    timers.push_back(id);
    if (whileTimer) whileTimer(id);
  }
  void OnDeviceChange(uint32_t, const uint8_t* record, size_t length) override {
    deviceRecords.emplace_back(record, record + length);
  }
  void OnSysCommand(unsigned commandId) override {
    calls.push_back("SysCommand " + std::to_string(commandId));
  }
  std::function<std::string(int)> rowMenuText;  // the list rows' context-menu entries
  std::string RowMenuText(int row) override { return rowMenuText ? rowMenuText(row) : std::string(); }
  void OnRowMenu(int row) override { calls.push_back("RowMenu " + std::to_string(row)); }
  std::string emptyListText;
  std::string EmptyListText() override { return emptyListText; }
};

inline void ProcessEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Hands each modal window that opens, in turn, to the next of the given actions.
class ModalAnswerer {
 public:
  using Action = std::function<void(QWidget&)>;
  explicit ModalAnswerer(std::deque<Action> actions) : m_actions(std::move(actions)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(10);
  }
  size_t Left() const { return m_actions.size(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last.data() || m_actions.empty()) return;
    m_last = modal;
    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    action(*modal);
  }
  std::deque<Action> m_actions;
  QPointer<QWidget> m_last;
  QTimer m_poll;
};

}  // namespace ui_test
