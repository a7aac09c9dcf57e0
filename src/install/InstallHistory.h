#pragma once
// The installation history as a view of the attempt: a `started` record, on disk before the
// first request that changes the terminal and brought up to date at every part boundary,
// then the final record of the same attempt (same `attempt` id) once its outcome is known,
// each replacing the one before. An attempt left with its `started` record ended without a
// result (the program stopped).
#include <nlohmann/json.hpp>
#include <string>

#include "base/TimeStamp.h"
#include "install/InstallAttempt.h"

class InstallHistory {
 public:
  // path: the history file, empty for none (scenarios). via: "window" or "cli".
  InstallHistory(std::string path, std::string via) : m_path(std::move(path)), m_via(std::move(via)) {}

  // Follows `attempt` from now on: refused packages, failed start checks and every attempt
  // that reached the terminal are recorded.
  void Follow(InstallAttempt& attempt);
  // The first failure of this run, empty while every record was written.
  const std::string& LastError() const { return m_error; }
  // Whether the last record could not be written.
  bool LastWriteFailed() const { return m_lastFailed; }

 private:
  void OnChange(const InstallAttempt& attempt, InstallAttempt::Change change);
  void Write(const nlohmann::json& record);

  std::string m_path;
  std::string m_via;
  std::string m_finalWritten;  // the attempt whose final record is written
  std::string m_error;
  bool m_lastFailed = false;
};

// Versions as numbers: {"firmware": "4.7.0", "loader": "1.3.0"}, null when unknown.
nlohmann::json VersionsJson(const TerminalVersions& versions);

// The history record of `attempt` with `result` ("started" or the outcome's word).
nlohmann::json HistoryRecordOf(const InstallAttempt& attempt, const std::string& via,
                               const std::string& result);
