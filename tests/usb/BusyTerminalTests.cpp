// Terminals that keep the host waiting: every wait ends by itself within the deadline of
// its phase (on the in-process bus's virtual clock), GETSTATUS is never sent in a tight
// loop, and the terminal is back in run-time mode afterwards.
#include <gtest/gtest.h>

#include <climits>

#include "InProcessBus.h"
#include "UpgradeDriver.h"
#include "device/usb/RuntimeReturn.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

struct BusyCase {
  const char* name;
  uint32_t pollTimeoutMs;  // in every busy answer
  int busyPolls;           // with each block; 0: busy in manifestation instead
  int32_t status;
  uint8_t lastState;
  uint64_t maxRequests;  // control transfers of the whole installation, the return included
};

// One poll per clamped wait; or per minimum interval for a device that asks for none.
constexpr uint64_t kClampedPolls = (kBusyLimitMs + kIdleBeforeResetMs) / kMaxPollWaitMs + 2;
constexpr uint64_t kPacedPolls =
    (kBusyLimitMs + kIdleBeforeResetMs) / kMinPollIntervalMs + 2 * kImmediatePolls;
constexpr uint64_t kOtherRequests = 200;  // strings, detach, block, reset, listing

const BusyCase kCases[] = {
    {"AsksForHoursWhileDownloading", 0xFFFFFF, INT_MAX, dfu::kHostBusy, dfu::kDnBusy,
     kClampedPolls + kOtherRequests},
    {"AsksForNoWaitAndStaysBusy", 0, INT_MAX, dfu::kHostBusy, dfu::kDnBusy, kPacedPolls + kOtherRequests},
    {"AsksForHoursInManifestation", 0xFFFFFF, 0, dfu::kHostTimeout, dfu::kManifest,
     kClampedPolls + kOtherRequests},
};

class BusyTerminal : public ::testing::TestWithParam<BusyCase> {};

TEST_P(BusyTerminal, EndsWithinTheBusyLimitAndReturnsTheTerminal) {
  const BusyCase& c = GetParam();
  DfuDeviceConfig config;
  config.busyPolls = c.busyPolls;
  config.pollTimeoutMs = c.pollTimeoutMs;
  InProcessBus* b = nullptr;
  const auto lib = LibraryOnBus(config, &b);
  InProcessBus& bus = *b;
  const auto part = MakePart(Pattern(3000), config.vendorId, config.runtimeProductId);
  const uint64_t start = bus.NowMs();
  ASSERT_EQ(lib->RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, part.get(), nullptr), 0u);
  const UpgradeRun run = FollowUpgrade(*lib);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(lib->LastDfuState(), c.lastState);
  const uint64_t elapsed = bus.NowMs() - start;
  EXPECT_GE(elapsed, kBusyLimitMs);  // it did wait as long as a terminal may take
  EXPECT_LE(elapsed, kBusyLimitMs + kIdleBeforeResetMs + 5000);
  EXPECT_LE(bus.ControlCount(), c.maxRequests);
  EXPECT_EQ(bus.Engine().Mode(), DeviceMode::kRuntime);
}

INSTANTIATE_TEST_SUITE_P(Usb, BusyTerminal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BusyCase>& i) { return i.param.name; });

TEST(BusyTerminal, LeavingTheBusWhileManifestingEndsTheWaitButIsNoTransferFailure) {
  // The notice of its departure ends the wait for its poll timeout; whether the part took
  // effect is for its return and the versions read back to tell.
  DfuDeviceConfig config;
  config.startInDfuMode = true;
  config.pollTimeoutMs = 0xFFFFFF;
  InProcessBus* bus = nullptr;
  const auto lib = LibraryOnBus(config, &bus);
  const UsbDeviceRef ref = bus->Scan(config.vendorId).at(0);
  std::unique_ptr<UsbLink> link = bus->Open(ref, nullptr);
  ASSERT_EQ(link->ClaimInterface(ref.dfuInterface, ref.dfuAltSetting), 0);
  DfuChannel channel(*link, ref.dfuInterface);
  UpgradeProgress progress;
  DfuContext ctx{channel, *bus, progress, nullptr, {}};
  const std::vector<uint8_t> image = Pattern(2000);
  uint16_t block = 0;
  ASSERT_EQ(DownloadImage(ctx, image.data(), image.size(), 1024, &block), 0);
  ctx.interrupted = [&](std::string* failure) {
    if (bus->Engine().State() != dfu::kManifest) return 0;
    *failure = "the terminal left the bus during the transfer";
    return dfu::kHostPowerOnReset;
  };
  ManifestEnd end = ManifestEnd::kIdle;
  EXPECT_EQ(Manifest(ctx, block, true, &end), 0);
  EXPECT_EQ(end, ManifestEnd::kLeftBus);
  EXPECT_LT(bus->NowMs(), 1000 + kMaxPollWaitMs);  // not after its poll timeout
}

}  // namespace
