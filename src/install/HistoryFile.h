#pragma once
// The installation history: an SQLite database, $XDG_STATE_HOME/zozi-upgrade/history.db
// (default ~/.local/state), one row per attempt holding the attempt's latest record (JSON)
// beside the fields it is looked up by. It runs in WAL mode; each record is written in a
// transaction of its own that is on disk when the write returns, and the runs of a fleet
// wait their turn to write (busy timeout) instead of failing. The folder is made 0700, the
// files 0600. A history.jsonl beside it, the one-line-per-record file of earlier versions,
// is carried over once and then kept as history.jsonl.imported.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "texts/Language.h"

// Creates `folder` and the folders above it that are missing, each 0700.
bool MakeFolders(const std::string& folder);

// The history of the current user; empty when neither XDG_STATE_HOME nor HOME is set.
std::string DefaultHistoryPath();

// The file of earlier versions that `path` carries over: history.jsonl beside history.db;
// empty for a database of another name.
std::string EarlierHistoryPath(const std::string& path);

// Records `record`: the record of an attempt (same `attempt` id) replaces the one before,
// except that a `started` record never replaces a final one. False with `error` when it
// could not be written; the history is then as it was.
bool AppendHistoryRecord(const std::string& path, const nlohmann::json& record, std::string* error);

// Which attempts to read.
struct HistoryQuery {
  size_t limit = 0;                    // at most this many, newest first; 0: every one
  std::string terminal;                // only this terminal's (letter case aside); empty: any
  std::string since;                   // only those begun at or after this UTC time, 2026-12-14T09:00:00Z
  std::string attempt;                 // only this attempt
  std::vector<std::string> results;    // only those whose record says one of these ("started":
                                       // not ended, running or program stopped)
  std::vector<std::string> otherThan;  // only those whose record says none of these
};

// The attempts the query asks for, newest first by their time, each its latest record; an
// attempt that has only its `started` record has the result "running" while the program
// that writes it still runs, else "program stopped". `each` returns false to stop. False
// with `error` when the history cannot be read; a history that does not exist is empty.
// `skipped` counts records that are not a JSON object.
bool ForEachHistoryRecord(const std::string& path, const HistoryQuery& query,
                          const std::function<bool(nlohmann::json&)>& each, std::string* error,
                          int* skipped = nullptr);
// How many attempts the query finds without its limit; -1 when the history cannot be read.
long CountHistoryRecords(const std::string& path, const HistoryQuery& query);

// ForEachHistoryRecord into a list; an unreadable history reads as empty.
std::vector<nlohmann::json> ReadHistory(const std::string& path, const HistoryQuery& query,
                                        int* skipped = nullptr);
// Every attempt.
std::vector<nlohmann::json> ReadHistory(const std::string& path, int* skipped = nullptr);

// The attempts of a one-line-per-record file of earlier versions, merged and newest first as
// ForEachHistoryRecord gives them. `skipped` counts lines that are not a JSON object.
std::vector<nlohmann::json> ReadHistoryLines(const std::string& path, int* skipped = nullptr);

// A version field as text: "4.7.0 + loader 1.3.0" from the numbers, an earlier record's text
// as it is, "-" for none.
std::string HistoryVersionsText(const nlohmann::json& versions);

// Parts written of the parts of the package, "2/3"; "-" before a package was accepted.
std::string HistoryPartsText(const nlohmann::json& record);

// The attempts (as ReadHistory gives them) as a table of at most 80 columns, two rows to an
// attempt, a text that does not fit wrapping within its column: date and time, terminal and
// model, versions before and after, parts written of parts, result and package. Texts from the record are
// escaped so that they cannot act on a terminal.
// `header` false: the rows alone, for a table printed a part at a time.
std::string FormatHistoryTable(const std::vector<nlohmann::json>& records, bool header = true,
                               texts::Language language = texts::Language::English);
