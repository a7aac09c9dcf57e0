#pragma once
// The log of the wizard's runs: what each run showed and did (every message, every start
// and end of a part), one line each, in $XDG_STATE_HOME/zozi-upgrade/runs.log beside the
// history. A run begins with a header line; the support report takes the lines of the last
// run. Nothing secret is ever written: messages and codes only.
#include <string>
#include <vector>

namespace runlog {

// The log file of the current user; empty when neither XDG_STATE_HOME nor HOME is set.
std::string DefaultPath();

// Starts the log of this run (folder 0700, file 0600, appended). A log grown beyond its
// bound is moved aside to runs.log.1 first. False with `error` when it cannot be opened;
// the run then goes on unlogged.
bool Open(const std::string& path, const std::string& via, std::string* error);
// Ends logging of this process (tests).
void Close();

// One line of the current run, stamped with the time; nothing when no log is open.
void Line(const std::string& text);

// The lines of the last run in the log at `path`, its header first; empty when there is none.
std::vector<std::string> LastRun(const std::string& path);

}  // namespace runlog
