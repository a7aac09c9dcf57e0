#pragma once
// The installation history: one JSON object per line in
// $XDG_STATE_HOME/zozi-upgrade/history.jsonl (default ~/.local/state). Each record is
// appended with a single write under an exclusive lock and flushed to disk, so a crash, a
// full disk or another instance appending at the same time never leaves half a record
// behind a good one nor cuts another's; a reader skips a line that does not parse.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Creates `folder` and the folders above it that are missing, each 0700.
bool MakeFolders(const std::string& folder);

// The history file of the current user; empty when neither XDG_STATE_HOME nor HOME is set.
std::string DefaultHistoryPath();

// Appends `record` as one line (the folder is created 0700, the file 0600). False with
// `error` when it could not be written whole; the file is then as it was.
bool AppendHistoryRecord(const std::string& path, const nlohmann::json& record, std::string* error);

// The attempts, newest first by their time: the `started` record and the final record of an
// attempt (same `attempt` id) are merged into one; an attempt that never got its final
// record has the result "running" while the program that writes it still runs, else
// "program stopped". `skipped` counts lines that are not a JSON object.
std::vector<nlohmann::json> ReadHistory(const std::string& path, int* skipped = nullptr);

// A version field as text: "4.7.0 + loader 1.3.0" from the numbers, an earlier record's text
// as it is, "-" for none.
std::string HistoryVersionsText(const nlohmann::json& versions);

// The attempts (as ReadHistory gives them) as a table: time, terminal, model, versions,
// result, package. Texts from the record are escaped so that they cannot act on a terminal.
std::string FormatHistoryTable(const std::vector<nlohmann::json>& records);
