#pragma once
// zozi-upgrade --list: the attached terminals with their ID, model, versions and mode.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

// 0 when terminals were listed, kCliNoTerminal when none is attached.
int ListAttachedTerminals(DeviceLibrary& library, const WizardSettings& settings, bool json, std::FILE* out,
                          std::FILE* err);

// An attached terminal as --list shows it.
struct AttachedTerminal {
  std::string id, model, firmware, loader, mode, product;  // mode: "run-time" or "DFU"
  std::optional<int> busyBy;  // the process of another program updating it
};
// The terminals the wizard's first page offers, described.
std::vector<AttachedTerminal> AttachedTerminals(DeviceLibrary& library, const WizardSettings& settings);
