// What drives the wizard besides the user: its timers, the bus notifications of the terminal
// library, and the end of the modal run. The wait cursor lives here too.
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "device/DeviceLibrary.h"
#include "device/DeviceNotification.h"
#include "ui/QtDialogHost.h"
#include "ui/WizardHandlers.h"

namespace {

// Without a descriptor to watch, due notifications are looked for at least this often.
constexpr uint64_t kDeviceCheckMs = 50;

bool SameClass(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

int QtDialogHost::Exec() {
  if (m_ended) return m_result;
  ArmDeviceEventTimer();
  m_window->exec();
  return m_result;
}

void QtDialogHost::EndDialog(int result) {
  m_result = result;
  m_ended = true;
  // Nothing reaches the wizard after its end.
  for (auto& [id, timer] : m_timers) timer->stop();
  m_deviceTimer->stop();
  if (m_deviceNotifier) m_deviceNotifier->setEnabled(false);
  while (m_waitDepth > 0) EndWaitCursor();
  m_window->done(result);
  // Ended by a stop signal: a box still open (the welcome notice, a question) would keep the
  // program waiting for an answer nobody gives. Each closes as with Escape.
  if (m_stopSignalled) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog != m_window.get() && dialog->isVisible())
        dialog->reject();
  }
}

void QtDialogHost::Deliver(const std::function<void(WizardHandlers&)>& call) {
  if (!m_handlers || m_ended) return;
  call(*m_handlers);
  if (!m_ended) ArmDeviceEventTimer();
}

void QtDialogHost::RequestStop() {
  m_stopSignalled = true;
  Deliver([](auto& h) { h.OnStopRequest(true); });
}

// ---------------- timers ----------------

unsigned QtDialogHost::SetTimer(unsigned id, unsigned intervalMs) {
  std::unique_ptr<QTimer>& timer = m_timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, [this, id] { Deliver([id](auto& h) { h.OnTimer(id); }); });
  }
  // Setting a running timer again restarts it with the new interval.
  timer->start(static_cast<int>(std::min<unsigned>(intervalMs, 0x7FFFFFFF)));
  return id;
}

void QtDialogHost::KillTimer(unsigned id) {
  // Stopped, not destroyed: the timer may be the one whose event is being handled.
  if (const auto it = m_timers.find(id); it != m_timers.end()) it->second->stop();
}

// ---------------- wait cursor ----------------

// The wizard window alone waits: a message box opened meanwhile is a window of its own and
// shows the normal arrow, as it waits for the user.
void QtDialogHost::BeginWaitCursor() {
  if (m_waitDepth++ == 0) m_window->setCursor(Qt::WaitCursor);
}

void QtDialogHost::EndWaitCursor() {
  if (m_waitDepth == 0) return;
  if (--m_waitDepth == 0) m_window->unsetCursor();
}

// ---------------- bus notifications ----------------

NotifyHandle QtDialogHost::RegisterDeviceNotification(const std::string& interfaceClass) {
  const NotifyHandle handle = m_nextHandle++;
  m_registrations[handle] = interfaceClass;
  WatchDeviceEvents();
  return handle;
}

bool QtDialogHost::UnregisterDeviceNotification(NotifyHandle handle) {
  return m_registrations.erase(handle) > 0;
}

bool QtDialogHost::IsRegisteredFor(const std::string& interfaceClass) const {
  return std::any_of(m_registrations.begin(), m_registrations.end(),
                     [&](const auto& r) { return SameClass(r.second, interfaceClass); });
}

void QtDialogHost::WatchDeviceEvents() {
  const int fd = m_library.Events().WaitFd();
  if (!m_deviceNotifier && fd >= 0) {
    m_deviceNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_deviceNotifier.get(), &QSocketNotifier::activated, this, &QtDialogHost::PumpDeviceEvents);
  }
  ArmDeviceEventTimer();
}

void QtDialogHost::ArmDeviceEventTimer(uint64_t minimumWaitMs) {
  const std::optional<uint64_t> due = m_library.Events().NextDueMs();
  if (!due || m_ended) {
    m_deviceTimer->stop();
    return;
  }
  const uint64_t now = m_clock.NowMs();
  const uint64_t wait = std::max(*due > now ? std::min(*due - now, kDeviceCheckMs) : 0, minimumWaitMs);
  m_deviceTimer->start(static_cast<int>(wait));
}

void QtDialogHost::PumpDeviceEvents() {
  if (m_ended) return;
  // Taken even without a registration, so that nothing piles up unseen.
  const std::vector<DeviceEvent> events = m_library.Events().TakeDueEvents();
  for (const DeviceEvent& event : events) {
    const std::optional<InterfaceRecordView> view =
        ReadInterfaceRecord(event.record.data(), event.record.size());
    if (!view || !IsRegisteredFor(view->interfaceClass)) continue;
    Deliver([&event](auto& h) { h.OnDeviceChange(event.type, event.record.data(), event.record.size()); });
    if (m_ended) return;
  }
  // A due time that passed without bringing anything is only looked at again later.
  ArmDeviceEventTimer(events.empty() ? kDeviceCheckMs : 0);
}
