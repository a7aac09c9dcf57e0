// Whole installations against the in-process terminal: every way of getting into DFU mode
// and out of manifestation, and every way they fail, with the final status the wizard gets.
// A terminal that failed in DFU mode is back in run-time mode afterwards, unless it left.
#include <gtest/gtest.h>

#include <functional>

#include "InProcessBus.h"
#include "UpgradeDriver.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

using dfu::kAttrCanDnload;
using dfu::kAttrCanUpload;
using dfu::kAttrManifestationTolerant;
using dfu::kAttrWillDetach;

// Runs one installation per table row and compares how it ended with what the row expects. A row's
// device hook changes the default terminal before it is plugged in, and its bus hook is handed to
// LibraryOnBus to set up faults. The test then starts the upgrade, follows it to its end and reads
// the final status, the last DFU state and the engine's record of protocol violations. The
// installed flag chooses between the checks for a terminal running the new image and those for one
// that must hold nothing new.
struct OutcomeCase {
  const char* name;
  std::function<void(DfuDeviceConfig&)> device;
  std::function<void(InProcessBus&)> bus;
  int32_t status;
  // InterfaceHeldElsewhere and NeverComesBackAfterDetach expect kAppIdle and kOk here, as they end
  // before any DFU-mode status is read.
  uint8_t lastState;  // of the last GETSTATUS
  uint8_t lastStatus;
  bool installed;          // the terminal holds the payload and came back with it
  // The default lets rows leave this out; only LeavesBusDuringDownload sets it.
  bool unplugged = false;  // gone for good: nothing to return to run-time mode
};

void Nothing(InProcessBus&) {}

// A status reported by the terminal becomes that status minus 90. In the DFU standard errPROG is
// 6, which gives -84, errVERIFY is 7, which gives -83, and errSTALLEDPKT is 15, which gives -75.
// The failures seen by the host, -70, -71 and -73, lie just above that range. Successful rows end
// in dfuIDLE if the terminal is manifestation tolerant and in dfuMANIFEST if it is not.
const OutcomeCase kCases[] = {
    {"TolerantWillDetach", [](DfuDeviceConfig&) {}, Nothing, 0, dfu::kDfuIdle, dfu::kOk, true},
    {"TolerantHostResets",
     [](DfuDeviceConfig& c) { c.attributes = kAttrCanDnload | kAttrManifestationTolerant; }, Nothing, 0,
     dfu::kDfuIdle, dfu::kOk, true},
    {"NotTolerantWillDetach", [](DfuDeviceConfig& c) { c.attributes = kAttrCanDnload | kAttrWillDetach; },
     Nothing, 0, dfu::kManifest, dfu::kOk, true},
    {"NotTolerantHostResets",
     [](DfuDeviceConfig& c) {
       c.attributes = kAttrCanDnload;
       // A real waiting time gives the checks for early polls and early resets something to
       // measure against.
       c.pollTimeoutMs = 300;
     },
     Nothing, 0, dfu::kManifest, dfu::kOk, true},
    {"AlreadyInDfuMode", [](DfuDeviceConfig& c) { c.startInDfuMode = true; }, Nothing, 0, dfu::kDfuIdle,
     dfu::kOk, true},
    {"BusyWithPollTimeouts",
     [](DfuDeviceConfig& c) {
       c.busyPolls = 3;
       c.pollTimeoutMs = 45;
     },
     Nothing, 0, dfu::kDfuIdle, dfu::kOk, true},
    {"NoTransferSizeUsesPacketSize", [](DfuDeviceConfig& c) { c.transferSize = 0; }, Nothing, 0,
     dfu::kDfuIdle, dfu::kOk, true},
    {"ErrorAtBlockIsDeviceStatus",
     [](DfuDeviceConfig& c) {
       c.errorAtBlock = 3;
       c.errorStatus = dfu::kErrProg;
     },
     Nothing, -84, dfu::kDfuError, dfu::kErrProg, false},
    {"ErrorInManifestation", [](DfuDeviceConfig& c) { c.manifestErrorStatus = dfu::kErrVerify; }, Nothing,
     -83, dfu::kDfuError, dfu::kErrVerify, false},
    {"LeavesBusDuringDownload", [](DfuDeviceConfig&) {},
     [](InProcessBus& b) { b.UnplugAfter(dfu::kDnload, 2); }, -73, dfu::kDnloadIdle, dfu::kOk, false, true},
    {"UnknownDeviceStatus",
     [](DfuDeviceConfig& c) {
       c.errorAtBlock = 1;
       // The DFU standard defines statuses up to 15, so 218 has no place in the minus 90 scheme.
       // The general status is expected instead, with the raw byte available from
       // LastTerminalStatus.
       c.errorStatus = 218;
     },
     Nothing, kStatusUnknownTerminalError, dfu::kDfuError, 218, false},
    {"LastDfuStatusStillKnown",
     [](DfuDeviceConfig& c) {
       // Block 0 is a real block, the first one, and does not mean "no error".
       c.errorAtBlock = 0;
       c.errorStatus = dfu::kErrStalledPacket;
     },
     Nothing, -75, dfu::kDfuError, dfu::kErrStalledPacket, false},
    {"InterfaceHeldElsewhere", [](DfuDeviceConfig&) {}, [](InProcessBus& b) { b.FailClaims(kUsbErrorBusy); },
     -70, dfu::kAppIdle, dfu::kOk, false},
    {"NeverComesBackAfterDetach", [](DfuDeviceConfig&) {}, [](InProcessBus& b) { b.NeverReturn(); }, -71,
     dfu::kAppIdle, dfu::kOk, false},
};

class InstallOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(InstallOutcome, EndsWithTheExpectedStatus) {
  const OutcomeCase& c = GetParam();
  DfuDeviceConfig config;
  // Set before the row's hook runs, so that a row could still override it.
  config.bcdAfterManifest = 0x0200;
  c.device(config);
  InProcessBus* bus = nullptr;
  const auto library = LibraryOnBus(config, &bus, c.bus);
  InProcessBus& b = *bus;
  UsbDeviceLibrary& lib = *library;

  const std::vector<uint8_t> payload = Pattern(5000);
  // A terminal that starts in DFU mode does not show its run-time product ID, so the image carries
  // 0xFFFF, which matches any product.
  const auto part =
      MakePart(payload, config.vendorId, config.startInDfuMode ? 0xFFFF : config.runtimeProductId);
  ASSERT_EQ(lib.RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, part.get(), nullptr), 0u);
  const UpgradeRun run = FollowUpgrade(lib);
  // The checks below mean nothing for a run that is still going, so the test stops here.
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(lib.LastDfuState(), c.lastState) << dfu::StateName(lib.LastDfuState());
  EXPECT_EQ(lib.LastDfuStatus(), c.lastStatus);
  EXPECT_TRUE(run.percentMonotonic);

  // These three must be zero on failing rows too. Bad requests are checked only where the
  // installation succeeded.
  const DfuDeviceViolations& v = b.Engine().Violations();
  EXPECT_EQ(v.earlyPolls, 0);
  EXPECT_EQ(v.wrongBlocks, 0);
  EXPECT_EQ(v.earlyResets, 0);
  if (c.installed) {
    EXPECT_EQ(b.Engine().Received(), payload);
    EXPECT_EQ(b.Engine().Mode(), DeviceMode::kRuntime);
    EXPECT_TRUE(PhasesInOrder(run.phases, {kPhaseInit, kPhaseDownload, kPhaseManifest}));
    EXPECT_EQ(run.percent, 100u);
    EXPECT_EQ(v.badRequests, 0);
    uint32_t fw = 0, loader = 0, model = 0;
    ASSERT_EQ(lib.GetwBCDDeviceFWVersion(config.serial.c_str(), 16, &fw, &loader, &model, nullptr, nullptr),
              0u);
    EXPECT_EQ(fw, 0x0200u);  // read back after the terminal's return
  } else {
    // Empty even in ErrorInManifestation, where the whole image was sent: blocks that were
    // accepted do not count until the terminal has completed the image.
    EXPECT_TRUE(b.Engine().Received().empty());
    // Aborted or cleared, reset, and running its firmware again.
    if (!c.unplugged) {
      EXPECT_EQ(b.Engine().Mode(), DeviceMode::kRuntime);
    }
  }
  // A terminal gone from the bus is named as such, beyond its vague final status.
  EXPECT_EQ(lib.LastFailureCause(), c.unplugged ? FailureCause::kTerminalLeftBus : FailureCause::kNone);
  uint8_t byte = 0;
  // True only for the status outside the known range; for every other row, success included, there
  // is no raw byte to report.
  EXPECT_EQ(lib.LastTerminalStatus(&byte), c.status == kStatusUnknownTerminalError);
  if (c.status == kStatusUnknownTerminalError) {
    EXPECT_EQ(byte, c.lastStatus);
  }
}

// The row's name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Usb, InstallOutcome, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& i) { return i.param.name; });

}  // namespace
