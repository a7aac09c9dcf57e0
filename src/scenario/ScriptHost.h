#pragma once
// Plays a scenario against the wizard on a virtual clock: answers message boxes and file
// dialogs from queues, fires timers and device notifications in time order, and writes
// every message box, file dialog, library call and snapshot into a transcript.
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "device/DeviceLibrary.h"
#include "scenario/Transcript.h"
#include "scenario/VirtualClock.h"
#include "wizard/MemoryDialogHost.h"

class ZOZIUpgradeDlg;

struct QueuedAnswer {
  MsgAnswer answer = MsgAnswer::Ok;
  uint64_t openForMs = 0;  // virtual time that passes while the box is open
};

class ScriptHost : public MemoryDialogHost {
 public:
  ScriptHost(VirtualClock& clock, Transcript& transcript, uint16_t languageId);

  void Attach(ZOZIUpgradeDlg* dlg, DeviceEventSource* events) {
    m_dlg = dlg;
    m_events = events;
  }

  uint16_t SystemLanguageId() const override { return m_languageId; }
  MsgAnswer MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  MsgAnswer DetailedMessageBox(const std::string& text, const std::string& details,
                               const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
  void ShowAboutBox() override;
  unsigned SetTimer(unsigned id, unsigned intervalMs) override;
  void KillTimer(unsigned id) override;
  NotifyHandle RegisterDeviceNotification(const std::string& interfaceClass) override;
  bool UnregisterDeviceNotification(NotifyHandle handle) override;
  void EndDialog(int result) override;

  void QueueAnswer(QueuedAnswer answer) { m_answers.push_back(answer); }
  void QueueFile(std::optional<std::string> path) { m_files.push_back(std::move(path)); }

  // Lets `ms` of virtual time pass, firing timers and device events in order.
  void Advance(uint64_t ms);
  // Delivers one notification record as the window would receive it.
  void DeliverDeviceEvent(const DeviceEvent& event);
  void Record(nlohmann::json event) { m_transcript.Add(m_clock.NowMs(), std::move(event)); }
  // Control states as a JSON object (all controls, or the ids given).
  nlohmann::json Snapshot(const std::vector<int>& ids) const;
  bool Ended() const { return EndResult() != 0; }
  bool HasTimer(unsigned id) const { return m_timers.count(id) != 0; }

 private:
  struct Timer {
    unsigned interval;
    uint64_t due;
    uint64_t order;  // setting order breaks ties
  };

  VirtualClock& m_clock;
  Transcript& m_transcript;
  uint16_t m_languageId;
  ZOZIUpgradeDlg* m_dlg = nullptr;
  DeviceEventSource* m_events = nullptr;
  std::deque<QueuedAnswer> m_answers;
  std::deque<std::optional<std::string>> m_files;
  std::map<unsigned, Timer> m_timers;
  uint64_t m_timerOrder = 0;
};
