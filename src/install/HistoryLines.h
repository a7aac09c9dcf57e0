#pragma once
// The history file of earlier versions, one JSON object per line, as the database carries
// it over and as a reader of such a file sees it.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

// Calls `each` with every line of `path` that is a JSON object, in file order, with the line
// itself and its number (from 1). False when `path` is not a regular file that can be read.
// A line that is not a JSON object is counted in `skipped`.
bool ForEachHistoryLine(const std::string& path,
                        const std::function<void(nlohmann::json&, const std::string&, long)>& each,
                        int* skipped);

// Whether `later`, a record of the same attempt as `earlier`, takes its place: a later
// record says more, and a final one most.
bool RecordReplaces(const std::string& laterResult, const std::string& earlierResult);

// A `started` record as a reader gives it: "running" while its program runs, else
// "program stopped".
void ResolveUnended(nlohmann::json& record);
