#pragma once
// The installation history: one JSON object per line in
// $XDG_STATE_HOME/zozi-upgrade/history.jsonl (default ~/.local/state). Each record is
// appended with a single write and flushed to disk, so a crash or a full disk never leaves
// half a record behind a good one; a reader skips a line that does not parse.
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

// The records in file order; `skipped` counts lines that are not a JSON object.
std::vector<nlohmann::json> ReadHistory(const std::string& path, int* skipped = nullptr);

// The records as a table, newest first: time, terminal, model, versions, package, result.
std::string FormatHistoryTable(const std::vector<nlohmann::json>& records);
