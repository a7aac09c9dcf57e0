#pragma once
// Which program writes an attempt: its `started` record names the process, so that a reader
// can tell an installation still running from one whose program stopped without its final
// record.
#include <nlohmann/json.hpp>

// This process: {"pid": …, "boot": boot id of the running kernel, "comm": program name}.
nlohmann::json ThisProcessMark();

// Whether the process a record names still runs: same boot, the pid alive and still the same
// program. False for a record without a mark.
bool MarkedProcessRuns(const nlohmann::json& mark);
