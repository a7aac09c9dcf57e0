#pragma once
// The logs of the installation attempts: what a run showed and did (messages, parts, the
// terminal's traffic: DFU state per poll, phases, percent, bus arrivals and removals), one
// line each with its time, kept per attempt in $XDG_STATE_HOME/zozi-upgrade/logs/ID.log
// beside the history. A later run, or the window's own, never pushes out an earlier
// attempt's log; the logs of the last kKeptAttemptLogs attempts are kept, the oldest go.
// Lines before an attempt is recorded (the choice of terminal and package) wait in memory
// and open its log; a run that records no attempt leaves no log. Nothing secret is ever
// written: messages, codes and device texts only.
#include <string>
#include <vector>

#include "texts/Language.h"
#include "texts/Notices.h"

class InstallAttempt;

namespace runlog {

constexpr size_t kKeptAttemptLogs = 50;

// The folder of the current user's logs; empty when neither XDG_STATE_HOME nor HOME is set.
std::string DefaultFolder();

// Starts logging this run into `folder` (created 0700 when the first log is written). False
// with `error` when there is no folder; the run then goes on unlogged.
bool Open(const std::string& folder, const std::string& via, std::string* error);
// Ends logging of this process (tests).
void Close();

// One line of the current run, stamped with the time; nothing when no log is open.
void Line(const std::string& text);
// A line a poll repeats: identical ones in a row are kept as one, with how often and until when.
void PollLine(const std::string& text);

// A long fixed text (a notice) is logged by `name` wherever a line holds it, not in full.
void NameText(const std::string& text, const std::string& name);
// The name a notice is logged by: "welcome notice, English".
std::string NoticeName(texts::NoticeKind kind, texts::Language language);

// The lines of this run go to the log of `attempt` from when it is first recorded (its start,
// its end) until the next attempt opens.
void FollowAttempt(InstallAttempt& attempt);

// The log of attempt `id` in `folder`; empty when none is kept (or `id` is no attempt id).
std::vector<std::string> AttemptLog(const std::string& folder, const std::string& id);

}  // namespace runlog
