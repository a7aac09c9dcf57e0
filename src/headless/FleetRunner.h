#pragma once
// Installs one package on several terminals, each in a --cli --json run of its own (its
// own wizard, lock and history record; a crash of one touches no other), at most `jobs`
// at once, and shows their events. SIGINT, SIGTERM and SIGHUP are handed on to every run,
// which stops at its next safe point; runs not yet started are not started.
#include <cstdio>
#include <string>
#include <vector>

#include "headless/FleetPlan.h"
#include "headless/FleetReport.h"

struct FleetOptions {
  std::string program;                  // the zozi-upgrade to start for each terminal
  std::vector<std::string> commonArgs;  // --settings, --backend, --simulation as given
  std::string package;
  std::vector<FleetTarget> targets;
  int jobs = 0;  // 0: all at once
  bool json = false;
  bool quiet = false;  // --quiet: the view leaves out all but problems and results
};

// The exit code by FleetExitCode.
int RunFleet(const FleetOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);
