#pragma once
// zozi-upgrade --list: the attached terminals with their ID, model, versions and mode,
// whether a backup can be made and whether they can be opened at all.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

// An attached terminal as --list shows it.
struct AttachedTerminal {
  std::string id, model, firmware, loader, mode, product;  // mode: "run-time" or "DFU"
  std::string backup;         // "yes", "no", or "-" when the library does not say
  std::string access;         // why it cannot be opened and what to do; empty when it can
  std::optional<int> busyBy;  // the process of another program updating it
};

// The terminals of the wizard's first page, each described.
std::vector<AttachedTerminal> AttachedTerminals(DeviceLibrary& library, const WizardSettings& settings);
// The same terminals with what the list itself tells (ID, product, mode; the rest "-"), for
// a choice that needs no more: nothing further is asked of each terminal.
std::vector<AttachedTerminal> ListedTerminals(DeviceLibrary& library, const WizardSettings& settings);
// Everything --list shows of a terminal of ListedTerminals.
AttachedTerminal DescribedTerminal(DeviceLibrary& library, const AttachedTerminal& listed);
nlohmann::json AttachedTerminalJson(const AttachedTerminal& terminal);

// 0 when terminals were listed, kCliNoTerminal when none is attached.
int ListAttachedTerminals(DeviceLibrary& library, const WizardSettings& settings, bool json, std::FILE* out,
                          std::FILE* err);
