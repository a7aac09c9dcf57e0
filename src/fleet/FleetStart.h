#pragma once
// zozi-upgrade --cli with several --device or --all: the checks before any terminal is
// touched (the package once, the terminals, their backup files), then the runs.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "texts/FleetTexts.h"
#include "wizard/WizardSettings.h"

struct FleetRequest {
  std::vector<std::string> devices;  // empty with `all`
  bool all = false;
  std::string model;  // with `all`: only this model
  std::string package;
  std::string backup;  // pattern with {id}
  int jobs = 0;
  bool json = false;
  bool quiet = false;
  std::vector<std::string> commonArgs;  // handed to each terminal's run
  std::string program;                  // the program each run starts; empty: this one
  // Warnings about the machine (it may go to sleep), asked once the checks passed and said
  // once for the whole run; the runs of the terminals leave them out.
  std::function<std::vector<std::string>()> machineWarnings;
};

#include "fleet/FleetRunner.h"

// The package file checked once before any terminal is touched: 0 when it is accepted,
// else the exit code with `outcome` and `reason`.
int CheckFleetPackage(const std::string& package, std::string* outcome, std::string* reason);

// The runs for `ids` as `request` asks for them (backups by its pattern, this program's own
// file for each run). False with the exit code, outcome and reason of a refusal.
struct FleetRefusal {
  int exitCode = 0;
  std::string outcome, reason;              // the reason in English
  std::optional<texts::FleetSentence> why;  // the reason as a fact, where it is one
  std::string ReasonIn(texts::Language language) const { return why ? why->In(language) : reason; }
};
bool FleetOptionsFor(const FleetRequest& request, const std::vector<std::string>& ids, FleetOptions* options,
                     FleetRefusal* refusal);

// `library` finds the terminals for --all and is closed before the first run starts, so
// that each run has the bus to itself.
int StartFleet(const FleetRequest& request, std::unique_ptr<DeviceLibrary> library,
               const WizardSettings& settings, std::FILE* out = stdout, std::FILE* err = stderr);
