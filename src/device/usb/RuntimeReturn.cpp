#include "device/usb/RuntimeReturn.h"

#include "device/usb/DfuTransfer.h"

namespace {

constexpr uint32_t kReturnScanMs = 100;

// Resets the terminal after getting it to dfuIDLE where it can; kBack means the reset was sent.
RuntimeReturn ResetInDfuMode(UsbTransport& bus, const UsbTerminal& terminal, std::string* detail) {
  int error = 0;
  std::unique_ptr<UsbLink> link = bus.Open(terminal.ref, &error);
  if (!link) {
    *detail = std::string("opening the terminal: ") + UsbErrorName(error);
    return error == kUsbErrorNoDevice || error == kUsbErrorNotFound ? RuntimeReturn::kGone
                                                                    : RuntimeReturn::kNoAccess;
  }
  if (const int rc = link->ClaimInterface(terminal.ref.dfuInterface, terminal.ref.dfuAltSetting)) {
    *detail = std::string("claiming the DFU interface: ") + UsbErrorName(rc);
    return rc == kUsbErrorNoDevice ? RuntimeReturn::kGone : RuntimeReturn::kNoAccess;
  }
  // Its own progress: the failure that led here keeps the last status it reported.
  UpgradeProgress scratch;
  DfuChannel channel(*link, terminal.ref.dfuInterface);
  DfuContext ctx{channel, bus, scratch, nullptr, {}};
  if (EnsureDfuIdle(ctx, bus.NowMs() + kIdleBeforeResetMs) != 0) *detail = ctx.failure + "; reset anyway";
  link->ResetDevice();  // a link that goes stale with it is closed below
  return RuntimeReturn::kBack;
}

}  // namespace

RuntimeReturn ReturnToRuntime(UsbTransport& bus, uint16_t vendorId, const UsbTerminal& terminal,
                              uint64_t waitMs, std::string* detail) {
  if (const RuntimeReturn r = ResetInDfuMode(bus, terminal, detail); r != RuntimeReturn::kBack) return r;
  const uint64_t resetAt = bus.NowMs();
  bool wasAway = false;
  for (;;) {
    bool listed = false;
    for (const UsbTerminal& t : ListTerminals(bus, vendorId)) {
      if (!SameTerminal(terminal, t)) continue;
      listed = true;
      if (!t.InDfuMode()) return RuntimeReturn::kBack;
      // Back in DFU mode after leaving, or never gone: the loader stays.
      if (wasAway || t.ref.address != terminal.ref.address || bus.NowMs() - resetAt >= kSameAddressGraceMs)
        return RuntimeReturn::kStaysInDfuMode;
    }
    wasAway = wasAway || !listed;
    if (bus.NowMs() - resetAt >= waitMs) return RuntimeReturn::kNotBack;
    bus.SleepMs(kReturnScanMs);
  }
}

const char* RuntimeReturnText(RuntimeReturn r) {
  switch (r) {
    case RuntimeReturn::kBack: return "the terminal is back in run-time mode";
    case RuntimeReturn::kStaysInDfuMode: return "the terminal stays in DFU mode: its firmware does not start";
    case RuntimeReturn::kNotBack: return "the terminal did not come back after the reset";
    case RuntimeReturn::kGone: return "the terminal is no longer on the bus";
    case RuntimeReturn::kNoAccess: return "the terminal could not be opened to reset it";
  }
  return "";
}
