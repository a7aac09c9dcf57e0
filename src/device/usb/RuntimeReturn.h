#pragma once
// Bringing a terminal in DFU mode back to run-time mode, after a failed installation and
// for a terminal that an interrupted host left behind: out of dfuERROR or an idle
// sub-state to dfuIDLE, a USB reset, then its return in run-time mode, with a deadline.
#include <cstdint>
#include <string>

#include "device/usb/UsbTerminal.h"

enum class RuntimeReturn {
  kBack,            // listed in run-time mode again
  kStaysInDfuMode,  // came back from the reset in DFU mode: its firmware does not start
  kNotBack,         // not on the bus again within the wait
  kGone,            // no longer on the bus: nothing to reset
  kNoAccess,        // cannot be opened or claimed
};

// After a reset, a terminal still in DFU mode at the same address this long has stayed.
constexpr uint64_t kSameAddressGraceMs = 3000;
// Getting to dfuIDLE before the reset may take this long; the reset follows either way.
constexpr uint64_t kIdleBeforeResetMs = 2000;

// `waitMs`: how long to wait for the terminal's return after the reset. `detail` gets a
// line for the log.
RuntimeReturn ReturnToRuntime(UsbTransport& bus, uint16_t vendorId, const UsbTerminal& terminal,
                              uint64_t waitMs, std::string* detail);

// "back in run-time mode", ... for log lines.
const char* RuntimeReturnText(RuntimeReturn r);
