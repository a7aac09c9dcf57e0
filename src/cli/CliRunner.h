#pragma once
// Runs the wizard unattended: picks the terminal and the package the user named, answers
// every notice as a user who confirms, goes through every part of the package, and ends
// by itself with an exit code (cli/CliExitCodes.h).
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/CliExitCodes.h"
#include "cli/CliHost.h"
#include "device/Clock.h"
#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

struct CliOptions {
  std::string device;
  std::string package;
  std::string backup;
  bool json = false;
  bool replaceBackup = false;  // an existing `backup` file may be replaced
  bool noBackupOk = false;     // a terminal that cannot upload is installed without a backup
  bool quiet = false;          // only problems and the result line
};

// How long an unattended run waits, from the longest waits of the terminal and its host.
struct CliBounds {
  uint64_t findTerminalMs;  // the named terminal to appear on the bus
  uint64_t progressMs;      // a part being written without any change of phase, figure or status
  uint64_t pinMs;           // the same while the terminal asks for its PIN
  uint64_t partMs;          // one part from its start to its verified end
  uint64_t callMs;          // one library call, or one turn of the event loop (watchdog)
};
CliBounds DefaultCliBounds();

struct CliIo {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  CliBounds bounds = DefaultCliBounds();
  CliHost::WaitFn wait;  // empty: poll the bus on the real clock
  bool watchdog = true;  // a thread that ends the process when a library call never returns
  int columns = 0;       // draw the bar as on a terminal this wide (0: only on a real one, its width)
};

// Why the package file cannot be read (empty when it can): checked before the wizard is
// asked to load it.
std::string PackageFileProblem(const std::string& path);

// The `result` line of a --json run that ends before the wizard runs (a usage error, an
// unusable setup): the last line is a result in every case.
void PrintCliResultLine(std::FILE* out, AttemptOutcome outcome, const std::string& reason);

int RunCli(const CliOptions& options, DeviceLibrary& library, const Clock& clock,
           const WizardSettings& settings, const CliIo& io = {});
