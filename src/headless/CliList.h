#pragma once
// zozi-upgrade --list: the attached terminals with their ID, model, versions and mode.
#include <cstdio>

#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

// 0 when terminals were listed, kCliNoTerminal when none is attached.
int ListAttachedTerminals(DeviceLibrary& library, const WizardSettings& settings, bool json, std::FILE* out,
                          std::FILE* err);
