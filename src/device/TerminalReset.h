#pragma once
// Returning a terminal that an interrupted installation left in DFU mode to run-time
// mode: the message for each outcome, shared by the window and the command line.
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "device/DeviceListBuffers.h"
#include "texts/Language.h"

// A terminal of the list runs its DFU loader when its description says so.
bool DescribesDfuMode(const std::string& description);

// The message for the outcome, naming the terminal.
std::string TerminalResetMessage(TerminalResetResult result, texts::Language language, const std::string& id);

// Back in run-time mode or already there.
inline bool TerminalResetDone(TerminalResetResult result) {
  return result == TerminalResetResult::kBackInRuntime || result == TerminalResetResult::kAlreadyRuntime;
}

using ListedTerminal = DeviceListRow;
// Every terminal the library lists, those the wizard does not offer included.
std::vector<ListedTerminal> ListAllTerminals(DeviceLibrary& library);

// ReturnToRuntimeMode for the ID as given (at most 16 characters).
TerminalResetResult ResetTerminal(DeviceLibrary& library, const std::string& id);
