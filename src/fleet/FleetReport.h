#pragma once
// What a run on several terminals knows about each one, learned from the JSON events of
// that terminal's own --cli run (the single place where they are read), and the order
// that makes one exit code of many.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "install/Outcomes.h"
#include "install/StartRefusal.h"
#include "install/StopReason.h"
#include "install/VersionNumbers.h"
#include "texts/FleetTexts.h"
#include "texts/Trilingual.h"

struct TerminalReport {
  enum class State { Waiting, Running, Ended };
  std::string id;
  std::string backupFile;  // the file the run was given (empty: no backup)
  State state = State::Waiting;
  std::string part;   // "2/3"
  std::string phase;  // "download", "pin", ...
  int percent = -1;   // of the last progress text, -1 when it has none
  // The versions as the run's result states them ({"firmware": "4.7.0", "loader": "1.2.0"},
  // null when not known), with the attempt it recorded and how many parts it wrote.
  bool hasResult = false;
  nlohmann::json versionBefore, versionAfter;
  nlohmann::json attempt;               // its id in the history, null when none began
  int partsWritten = -1;                // -1: not said
  std::vector<std::string> backups;     // as the run announced them
  std::string outcome;                  // "success", "failed", ... (empty while it runs)
  std::string reason;                   // as the run's result event gives it (English)
  std::optional<StartRefusal> refusal;  // the facts of a refusal `reason` states
  std::optional<StopFacts> stop;        // the facts of a stop `reason` states
  // A reason of the fleet's own (the run ended without its result, or never started), with
  // its arguments: `reason` is its English text.
  std::optional<texts::FleetSentence> ownReason;
  int exitCode = -1;
  uint64_t startMs = 0, endMs = 0;

  // `reason` in `language` where its facts are known, else as the run gave it.
  std::string ReasonIn(texts::Language language) const;
  bool WaitsForPin() const { return state == State::Running && phase == "pin"; }
  // Versions as a table shows them ("4.7.0 + Loader 1.2.0"), from the run's result event;
  // empty when not known (a run that ended without its result).
  std::string BeforeText() const;
  std::string AfterText() const;
};

// Takes in one event of the terminal's run; false for a line that is no event object.
bool ApplyRunEvent(const nlohmann::json& event, TerminalReport& report);

// The run ended with `status` (as waitpid gives it). A run that ended without its result
// event, by a signal or with a code it never gives, counts as failed: what it did to the
// terminal is not known.
void ApplyRunEnd(int status, TerminalReport& report);

// A terminal left alone before its run started: why, and the outcome it counts as.
void LeaveAlone(TerminalReport& report, AttemptOutcome outcome, const texts::FleetSentence& reason);
// The exit code of the whole run: 0 when every terminal was verified, else the worst one.
int FleetExitCode(const std::vector<TerminalReport>& reports);
// The order of the outcome table, worst first, for the help and the manual page.
std::string FleetExitOrderText(texts::Language language = texts::Language::English);

// Versions as a table shows them: "V 4.7.0  + Loader V 1.2.0 " -> "4.7.0 + Loader 1.2.0".
std::string CompactVersionText(const std::string& text);
