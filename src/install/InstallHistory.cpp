#include "install/InstallHistory.h"

#include <pwd.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "base/UserNames.h"
#include "device/DeviceLibrary.h"
#include "device/RecordingDeviceLibrary.h"
#include "install/HistoryFile.h"
#include "install/HistoryProcess.h"
#include "install/Outcomes.h"

namespace {}  // namespace

// Null has two levels: the whole value when the versions are not known, or one member when its
// number has no text.
nlohmann::json VersionsJson(const TerminalVersions& v) {
  if (!v.known) return nullptr;
  auto text = [&](uint32_t value) {
    const std::string t = VersionNumberText(value, v.threePart);
    return t.empty() ? nlohmann::json(nullptr) : nlohmann::json(t);
  };
  return {{"firmware", text(v.firmware)}, {"loader", text(v.loader)}};
}

namespace {

// What became of one part, from its facts.
nlohmann::json PartRecord(const AttemptPart& part) {
  // A part's result speaks the words of the outcome table where it has them.
  std::string result = OutcomeWord(AttemptOutcome::NotStarted);
  nlohmann::json code = nullptr;
  if (part.startCode == UPG_CONTINUE_AT_FIRMWARE) {
    result = "skipped";
  } else if (part.startCode && *part.startCode != UPG_OK) {
    code = HexText(*part.startCode);
  } else if (part.finalStatus) {
    // Stopped by the host before it changed the terminal: nothing of it was written.
    result = *part.finalStatus == 0                         ? "written"
             : *part.finalStatus == kStatusStoppedUntouched ? "stopped"
                                                            : OutcomeWord(AttemptOutcome::Failed);
    code = std::to_string(*part.finalStatus);
  } else if (part.started) {
    result = "started";
  }
  nlohmann::json record = {{"part", std::to_string(part.counter) + "/" + std::to_string(part.count)},
                           {"name", part.name},
                           {"result", result},
                           {"code", code}};
  if (!part.backup.empty()) record["backup"] = part.backup;
  return record;
}

}  // namespace

nlohmann::json HistoryRecordOf(const InstallAttempt& attempt, const std::string& via,
                               const std::string& result) {
  nlohmann::json parts = nlohmann::json::array();
  for (const AttemptPart& part : attempt.Parts()) parts.push_back(PartRecord(part));
  nlohmann::json record = {
      {"attempt", attempt.Id()},
      {"time", attempt.Time()},
      {"user", UserName(::geteuid())},
      {"via", via},
      {"terminal", attempt.TerminalId()},
      {"model", attempt.Model()},
      {"product", attempt.Product()},
      {"versionBefore", VersionsJson(attempt.VersionsBefore())},
      {"versionAfter", VersionsJson(attempt.VersionsAfter())},
      {"package", attempt.PackageName()},
      {"sha256", attempt.PackageDigest()},
      {"parts", parts},
      {"backups", attempt.Backups()},
      {"result", result},
      {"code", attempt.Code().empty() ? nlohmann::json(nullptr) : nlohmann::json(attempt.Code())}};
  if (result != "started") record["ended"] = UtcTimeText();
  // A reader tells an installation still running from one whose program stopped.
  if (result == "started") record["process"] = ThisProcessMark();
  if (!attempt.Reason().empty()) record["reason"] = attempt.Reason();
  return record;
}

void InstallHistory::Follow(InstallAttempt& attempt) {
  if (m_path.empty()) return;
  // The listener holds a bare `this`, so the history must live as long as the attempt can report
  // changes.
  attempt.AddListener(
      [this](const InstallAttempt& a, InstallAttempt::Change change) { OnChange(a, change); });
}

void InstallHistory::OnChange(const InstallAttempt& attempt, InstallAttempt::Change change) {
  using Change = InstallAttempt::Change;
  // The account on disk follows every part boundary of an attempt that reached the
  // terminal, so that a run killed at any point leaves what it wrote on record.
  const bool boundary = change == Change::Writing || change == Change::PartBegun ||
                        change == Change::PartEnded || change == Change::BackupCommitted;
  // An attempt that never reached the terminal gets no "started" record, and a late part event
  // cannot put one after the final record.
  if (boundary && attempt.Started() && !attempt.Ended() && m_finalWritten != attempt.Id()) {
    Write(HistoryRecordOf(attempt, m_via, "started"));
    return;
  }
  // An end that is still pending writes nothing; the final record then waits for a later end that
  // is not pending, or for Closed.
  const bool final = (change == Change::Ended && !attempt.Pending()) || change == Change::Closed;
  if (!final || m_finalWritten == attempt.Id()) return;
  // Taken before the write, so a Closed that follows the end adds no second final record.
  m_finalWritten = attempt.Id();
  Write(HistoryRecordOf(attempt, m_via, OutcomeWord(attempt.Outcome())));
}

void InstallHistory::Write(const nlohmann::json& record) {
  // The first failure stays for the run's end, which reports it.
  std::string error;
  m_lastFailed = !AppendHistoryRecord(m_path, record, &error);
  if (m_lastFailed && m_error.empty()) m_error = error;
}
