#pragma once
// The wizard without a window, on the real clock: every message box is printed and
// answered as a user who confirms, progress goes to the terminal (a bar on a tty, plain
// lines otherwise) or, with --json, one JSON object per event to standard output.
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "device/Clock.h"
#include "device/DeviceLibrary.h"
#include "headless/MemoryDialogHost.h"

class ZOZIUpgradeDlg;

class CliHost : public MemoryDialogHost {
 public:
  CliHost(const Clock& clock, bool json, std::FILE* out);

  void Attach(ZOZIUpgradeDlg* dlg, DeviceEventSource* events) {
    m_dlg = dlg;
    m_events = events;
  }

  uint16_t SystemLanguageId() const override;
  void SetText(int id, const std::string& text) override;
  void ProgressSetPos(int pos) override;
  MsgAnswer MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  MsgAnswer DetailedMessageBox(const std::string& text, const std::string& details,
                               const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
  void ShowAboutBox() override {}
  unsigned SetTimer(unsigned id, unsigned intervalMs) override;
  void KillTimer(unsigned id) override { m_timers.erase(id); }
  void EndDialog(int result) override;

  // Runs timers and device notifications for up to `ms`, or until `done` says stop.
  template <typename Done>
  void RunUntil(uint64_t ms, Done done) {
    const uint64_t end = m_clock.NowMs() + ms;
    while (!done() && m_clock.NowMs() < end) Step(end);
  }
  void Emit(const nlohmann::json& event);
  void Say(const std::string& line);  // a plain line (or a JSON "info" event)
  bool SawMessage(int englishId) const;
  bool HasTimers() const { return !m_timers.empty(); }

 private:
  void Step(uint64_t end);
  void DrawProgress();

  const Clock& m_clock;
  bool m_json;
  std::FILE* m_out;
  bool m_tty;
  ZOZIUpgradeDlg* m_dlg = nullptr;
  DeviceEventSource* m_events = nullptr;
  std::map<unsigned, std::pair<unsigned, uint64_t>> m_timers;  // id -> interval, due
  std::string m_progressText;
  std::string m_lastPrinted;
  int m_progressPos = -1;
  bool m_barDrawn = false;
  std::vector<std::string> m_messages;
};
