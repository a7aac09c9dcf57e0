#pragma once
// The one time stamp: UTC now in ISO 8601, for the history, the run's log and the JSON events.
#include <string>

// "2026-12-14T09:41:07Z"; with `milliseconds` "2026-12-14T09:41:07.348Z" (polls come every
// few milliseconds).
std::string UtcTimeText(bool milliseconds = false);
