#pragma once
// The wizard without a window, on the real clock: every message box is printed and
// answered as a user who confirms, progress goes to the terminal (a bar on a tty, a
// line per 10 % or per second otherwise) or, with --json, one JSON object per event to
// standard output. Diagnostics (errors and warnings) go to standard error.
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "device/Clock.h"
#include "device/DeviceLibrary.h"
#include "texts/Language.h"
#include "wizard/MemoryDialogHost.h"

class ZOZIUpgradeDlg;

class CliHost : public MemoryDialogHost {
 public:
  // Waits up to `ms` for `fd` (-1: none) to become readable; the default polls it.
  using WaitFn = std::function<void(int fd, int ms)>;

  CliHost(const Clock& clock, bool json, std::FILE* out, std::FILE* err);

  void Attach(ZOZIUpgradeDlg* dlg, DeviceEventSource* events) {
    m_dlg = dlg;
    m_events = events;
  }
  void SetWait(WaitFn wait) { m_wait = std::move(wait); }
  // --quiet: only problems and the result reach the output; the rest is left unprinted.
  void SetQuiet(bool quiet) { m_quiet = quiet; }
  // Draws live lines as on a terminal `columns` wide, whatever the output is (tests).
  void SetTerminalColumns(int columns) {
    m_tty = !m_json;
    m_columns = columns;
  }
  // Called on every turn of the event loop (the run's watchdog listens to it).
  void SetHeartbeat(std::function<void()> beat) { m_beat = std::move(beat); }

  uint16_t SystemLanguageId() const override;
  // The wizard's language, which the command line's own lines follow.
  texts::Language Language() const;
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
  // An event of the --json stream; every event gets the time, the part and the phase.
  void Emit(nlohmann::json event);
  void Say(const std::string& line);  // a plain line to standard output (or an "info" event)
  // The "part 2/3" line (a "part" event) of the part that begins, once per part.
  void AnnouncePart();
  void Warn(const std::string& line);       // a diagnostic to standard error (or an "error" event)
  void SayResult(const std::string& line);  // the result line, printed even when quiet
  // Timers of the installation. The list's re-check of its "being updated" notes is not one:
  // it runs as long as another terminal on the bus is busy, and a run that waited for it would
  // wait for the other runs to end, which on terminals updated together wait for it in turn.
  bool HasTimers() const;
  bool HasTimer(unsigned id) const { return m_timers.count(id) != 0; }
  bool Json() const { return m_json; }
  // Where the part and the phase of every event come from: the run's attempt object.
  void SetFacts(std::function<std::string()> part, std::function<std::string()> phase) {
    m_partOf = std::move(part);
    m_phaseOf = std::move(phase);
  }
  void SetEnded() { m_ended = true; }
  // The phase of the installation as the events name it ("download", ..., "end").
  std::string Phase() const { return m_ended ? "end" : m_phaseOf ? m_phaseOf() : "start"; }
  std::string PartText() const { return m_partOf ? m_partOf() : std::string(); }  // "2/3", or empty

 private:
  void Step(uint64_t end);
  void DrawProgress();
  void PrintOnce(const std::string& text);
  void EndBar();
  std::string Fitted(const std::string& text);

  const Clock& m_clock;
  bool m_json;
  bool m_quiet = false;
  std::FILE* m_out;
  std::FILE* m_err;
  bool m_tty;
  int m_columns = 0;        // of the terminal the bar is drawn on; 0 until it was asked
  size_t m_barColumns = 0;  // columns of the bar line now shown
  WaitFn m_wait;
  std::function<void()> m_beat;
  ZOZIUpgradeDlg* m_dlg = nullptr;
  DeviceEventSource* m_events = nullptr;
  std::map<unsigned, std::pair<unsigned, uint64_t>> m_timers;  // id -> interval, due
  std::function<std::string()> m_partOf;
  std::function<std::string()> m_phaseOf;
  bool m_ended = false;
  std::string m_progressText;
  int m_progressPos = -1;
  bool m_barDrawn = false;
  // Piped progress: the last line's percentage and time, so a line comes per 10 % or second.
  int m_lastLinePercent = -100;
  uint64_t m_lastLineMs = 0;
  std::string m_lastLineKind;
  std::string m_lastLineText;
  std::set<std::string> m_printed;  // notices already printed for the current part
  std::string m_printedPart;
  std::string m_announcedPart;
  std::string m_lastNotice;
};

// The time of an event: UTC with milliseconds, e.g. 2026-12-14T09:41:07.125Z.
std::string EventTimeStamp();

// The progress bar's line for a terminal `columns` wide: "[####....] Download: 40 %", the bar
// shorter on a narrow terminal, the text alone (cut) on a very narrow one; always narrower
// than `columns`.
std::string BarLine(const std::string& text, int percent, size_t columns);
