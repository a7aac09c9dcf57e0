#pragma once
// zozi-upgrade --check: the installation's checks without the installation. Loads the
// package, then for each terminal takes the steps the wizard takes before it writes (the
// terminal is attached, in run-time mode and free; the package fits its model; a backup can
// be made when one is asked for; the checks before each part, PartStartChecks over the
// terminal's facts) and says what the installation would do. It writes nothing to a
// terminal and records nothing: no attempt, no history line, no log.
#include <cstdio>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "texts/Language.h"
#include "wizard/WizardSettings.h"

struct CheckRequest {
  std::vector<std::string> devices;  // the terminals named; empty with `all`
  bool all = false;
  std::string model;  // with `all`: only terminals of this model
  std::string package;
  std::string backup;  // a file, or with several terminals a pattern with {id}
  bool replaceBackup = false;
  bool noBackupOk = false;
  bool json = false;
};

// 0 when the installation would start on every terminal and every part would be installed;
// else the exit code the installation would end with (the worst one of several terminals).
int RunCheck(const CheckRequest& request, DeviceLibrary& library, const WizardSettings& settings,
             texts::Language language, std::FILE* out, std::FILE* err);
