#pragma once
// zozi-upgrade --cli --reset-terminal ID: returns a terminal that an interrupted
// installation left in DFU mode to run-time mode, and says how it went.
#include <cstdio>
#include <string>

#include "device/DeviceLibrary.h"

// Exit code as the CLI's: 0 done (or nothing to do), 1 failed, 7 terminal not found.
int RunResetTerminal(const std::string& id, DeviceLibrary& library, bool json, uint16_t languageId,
                     std::FILE* out);
