#pragma once
// What the technician sees of a run on several terminals: on a terminal one line per
// terminal, kept up to date (ID, part, phase, percent, and the PIN prompt that tells which
// terminal to walk to); piped, one line per event with the ID in front; with --json every
// event of the single run with `terminal` added, and a last `summary` event. The text
// modes end with a table of the results. Quiet (--quiet), as the single run: only the
// problems, and the results (the table; with --json each terminal's result and the summary).
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/TerminalSize.h"
#include "fleet/FleetReport.h"
#include "fleet/FleetRunner.h"
#include "texts/FleetTexts.h"
#include "texts/Language.h"

class FleetView : public FleetObserver {
 public:
  // The text modes speak `language`; JSON keeps its English words.
  FleetView(bool json, bool quiet, std::FILE* out, std::FILE* err,
            texts::Language language = texts::Language::English);

  // Draws the live lines as on a terminal of this size, whatever the output is (tests).
  void SetTerminalSize(TerminalSize size) {
    m_tty = !m_json && !m_quiet;
    m_size = size;
  }
  // `reports` outlives the view; the tty lines are drawn from it.
  void Begin(const std::vector<TerminalReport>* reports) override;
  // One event of a terminal's run, after the report took it in.
  void Event(const TerminalReport& report, const nlohmann::json& event) override;
  // A line the terminal's run wrote to its standard error.
  void ErrorLine(const TerminalReport& report, const std::string& line) override;
  // The report's outcome was decided here, not by its run (left alone, or its run died).
  void Decided(const TerminalReport& report) override;
  // A line of the run as a whole ("interrupted: ...").
  void Note(const std::string& text) override;
  // One said as a fact: in the run's language, in English with --json.
  void Note(const texts::FleetSentence& note);
  void Warning(const std::string& text) override;
  // The whole run ends before any terminal's run started (package refused, nothing to do);
  // `said` is the reason in the run's language where it differs from the English `reason`.
  void Stopped(const std::string& outcome, const std::string& reason, int exitCode,
               const std::string& said = "");
  // Redraws the tty lines when something changed (called on every turn of the loop).
  void Tick(uint64_t nowMs) override;
  void Finish(int exitCode, uint64_t nowMs) override;

 private:
  void Emit(nlohmann::json event, const TerminalReport* report);
  void Line(const TerminalReport& report, const std::string& text, bool error = false);
  void Above(const std::string& text, bool error);  // a lasting line printed above the tty block
  std::string StatusLine(const TerminalReport& report) const;
  std::string ResultText(const TerminalReport& report) const;
  std::string PartText(const std::string& part) const;  // "part 1/3"
  std::string PhaseText(const std::string& phase) const;
  void Draw();
  void PrintTable(uint64_t nowMs);

  bool m_json;
  bool m_quiet;
  texts::Language m_language;
  std::FILE* m_out;
  std::FILE* m_err;
  bool m_tty;
  const std::vector<TerminalReport>* m_reports = nullptr;
  TerminalSize m_size{0, 0};  // of the tty; asked at the first draw and after each resize
  int m_drawnLines = 0;
  bool m_dirty = false;
  uint64_t m_lastDrawMs = 0;
  std::map<std::string, std::string> m_lastProgress;  // piped: terminal -> last progress line kind
  std::map<std::string, int> m_lastPercent;
  std::map<std::string, std::string> m_lastPhase;
};
