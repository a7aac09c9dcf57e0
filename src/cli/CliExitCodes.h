#pragma once
#include <string>
#include <vector>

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
constexpr int kCliInterrupted = 130;   // SIGINT, SIGTERM or SIGHUP

struct CliExitCodeMeaning {
  int code;
  texts::Trilingual meaning;
};
// Every exit code with its meaning, in the order --help and the manual page list them.
const std::vector<CliExitCodeMeaning>& CliExitCodes();
// The list for --help (the manual page's list is checked against it).
std::string CliExitCodeTable(texts::Language language = texts::Language::English);
