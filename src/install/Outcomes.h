#pragma once
// The one table of outcomes: the word the history, the CLI and its JSON write, the exit code,
// its rank among several terminals and its meaning. The attempt, the CLI, the reset runner,
// the fleet, main, --help and the manual page (checked in CI) all read it.
#include <string_view>
#include <vector>

#include "install/InstallAttempt.h"
#include "texts/Trilingual.h"

// Exit codes of zozi-upgrade outside the window. 0, 1 and 3 keep their earlier meaning;
// "installed but not verifiable" moved from 2 to 4 so that 2 is a usage error, as with
// other command-line tools.
constexpr int kCliSuccess = 0;         // installed and verified
constexpr int kCliFailed = 1;          // the installation failed (terminal error, versions differ)
constexpr int kCliUsage = 2;           // unknown option, missing value, missing --device/--package
constexpr int kCliNotStarted = 3;      // the terminal or the start checks refused to start
constexpr int kCliUnverified = 4;      // installed, but the versions could not be read back
constexpr int kCliPackageRefused = 5;  // damaged, wrongly signed, renamed or not for this terminal
constexpr int kCliNoFile = 6;          // the package file is missing or cannot be read
constexpr int kCliNoTerminal = 7;      // no terminal with that ID (--list: none at all)
constexpr int kCliSetup = 8;           // settings, keys or device backend unusable
constexpr int kCliTimedOut = 9;        // the terminal stopped answering; the run gave up
constexpr int kCliTerminalBusy = 10;   // another program is updating the terminal
constexpr int kCliNotRecorded = 11;    // installed and verified, but the history could not record it
constexpr int kCliInterrupted = 130;   // SIGINT, SIGTERM or SIGHUP

struct OutcomeRow {
  AttemptOutcome outcome;
  const char* word;  // the same in the history, the CLI and its JSON
  int exitCode;
  int rank;                   // among several terminals: 0 for success, higher is worse
  texts::Trilingual meaning;  // of the exit code, on its first row only (else empty)
};

const OutcomeRow& OutcomeRowOf(AttemptOutcome outcome);
// The row of a word read back (a child run's result event); null for an unknown word.
const OutcomeRow* OutcomeRowOfWord(std::string_view word);
// One row per exit code, in the order of the codes: the list of --help and the manual page.
std::vector<const OutcomeRow*> ExitCodeRows();

int ExitCodeOf(AttemptOutcome outcome);
// -1 for a code no outcome has.
int ExitCodeRank(int code);
// The exit codes other than success, worst first.
std::vector<int> ExitCodesWorstFirst();
