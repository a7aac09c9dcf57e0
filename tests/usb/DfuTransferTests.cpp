// The download and upload loops against the in-process terminal: block numbering, block
// sizes, waiting exactly as long as the device asks, and the backup file.
#include <dirent.h>
#include <gtest/gtest.h>

#include "InProcessBus.h"
#include "TestFiles.h"
#include "UpgradeDriver.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

struct Rig {
  InProcessBus* bus = nullptr;
  std::unique_ptr<UsbDeviceLibrary> lib;
  DfuDeviceConfig config;

  explicit Rig(DfuDeviceConfig c, const std::function<void(InProcessBus&)>& faults = nullptr) : config(c) {
    auto b = std::make_unique<InProcessBus>();
    b->Plug(config);
    if (faults) faults(*b);
    bus = b.get();
    lib = std::make_unique<UsbDeviceLibrary>(config.vendorId, std::move(b), nullptr);
  }
  UpgradeRun Install(const std::vector<uint8_t>& payload, const char* backup = nullptr) {
    const auto part = MakePart(payload, config.vendorId, config.runtimeProductId);
    const uint32_t rc = lib->RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, part.get(), backup);
    EXPECT_EQ(rc, 0u);
    return rc == 0 ? FollowUpgrade(*lib) : UpgradeRun{};
  }
};

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

TEST(DfuDownload, BlockNumbersWrapPast65535) {
  DfuDeviceConfig c;
  c.transferSize = 4;
  Rig rig(c);
  const std::vector<uint8_t> payload = Pattern(4 * 65538 + 3);
  const UpgradeRun run = rig.Install(payload);
  ASSERT_EQ(run.status, 0);
  const std::vector<uint16_t> blocks = rig.bus->Engine().DnloadBlocks();
  ASSERT_EQ(blocks.size(), 65539u);
  EXPECT_EQ(blocks[65535], 65535);
  EXPECT_EQ(blocks[65536], 0);
  EXPECT_EQ(blocks[65538], 2);
  EXPECT_EQ(rig.bus->Engine().Violations().wrongBlocks, 0);
  EXPECT_EQ(rig.bus->Engine().Received(), payload);
}

TEST(DfuDownload, BlocksAreCappedAtWhatAControlTransferCarries) {
  DfuDeviceConfig c;
  c.transferSize = 8192;
  Rig rig(c);
  const UpgradeRun run = rig.Install(Pattern(3 * 4096 + 1));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(rig.bus->Engine().DnloadBlocks().size(), 4u);
}

TEST(DfuDownload, WaitsThePollTimeoutOnlyWhenTheDeviceAsks) {
  // Same device, same image: the busy one costs its poll timeouts in (virtual) time,
  // a busy device that asks for no wait costs nothing extra.
  auto elapsed = [](int busyPolls, uint32_t pollMs) {
    DfuDeviceConfig c;
    c.busyPolls = busyPolls;
    c.pollTimeoutMs = pollMs;
    c.startInDfuMode = true;
    Rig rig(c);
    const uint64_t start = rig.bus->NowMs();
    EXPECT_EQ(rig.Install(Pattern(4 * 1024)).status, 0);
    EXPECT_EQ(rig.bus->Engine().Violations().earlyPolls, 0);
    return rig.bus->NowMs() - start;
  };
  const uint64_t idle = elapsed(0, 0);
  EXPECT_EQ(elapsed(kImmediatePolls, 0), idle);
  EXPECT_GE(elapsed(2, 70), idle + 4 * 2 * 70);
}

class Backup : public ::testing::Test {
 protected:
  std::string dir = TempDir();
  std::string path = dir + "/terminal.bak";
};

TEST_F(Backup, UploadEndingOnABlockBoundaryIsWrittenWhole) {
  DfuDeviceConfig c;
  c.firmware = Pattern(3 * 1024, 7);
  Rig rig(c);
  const UpgradeRun run = rig.Install(Pattern(2000), path.c_str());
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(path), Pattern(3 * 1024, 7));
  EXPECT_EQ(run.bytes, 3u * 1024);
  EXPECT_TRUE(PhasesInOrder(run.phases, {kPhaseInit, kPhaseUpload, kPhaseDownload, kPhaseManifest}));
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"terminal.bak"});
  EXPECT_EQ(rig.bus->Engine().Violations().badRequests, 0);
}

TEST_F(Backup, ShortLastBlockAndEmptyFirmware) {
  for (size_t size : {size_t{1500}, size_t{0}}) {
    DfuDeviceConfig c;
    c.firmware = Pattern(size, 3);
    Rig rig(c);
    // A file of its own for each: a backup never replaces an earlier one.
    const std::string file = path + "." + std::to_string(size);
    ASSERT_EQ(rig.Install(Pattern(100), file.c_str()).status, 0) << size;
    EXPECT_EQ(ReadFile(file), Pattern(size, 3)) << size;
  }
}

TEST_F(Backup, FailedUploadLeavesNoFileBehind) {
  DfuDeviceConfig c;
  c.firmware = Pattern(5 * 1024);
  Rig rig(c, [](InProcessBus& b) { b.UnplugAfter(dfu::kUpload, 2); });
  const UpgradeRun run = rig.Install(Pattern(100), path.c_str());
  EXPECT_EQ(run.status, -73);
  EXPECT_TRUE(FilesIn(dir).empty());
  EXPECT_TRUE(rig.bus->Engine().Received().empty());  // nothing downloaded without a backup
}

TEST_F(Backup, ATerminalThatSendsItsImageTooSlowlyIsGivenUpOn) {
  // Each UPLOAD answered just within the 5 s transfer timeout: 200 blocks would take
  // 16 minutes. The upload gets the busy limit and a second per block, then ends as a
  // timeout, leaves no file and the terminal in run-time mode, with nothing downloaded.
  DfuDeviceConfig c;
  c.transferSize = 1024;
  c.firmware = Pattern(200 * 1024);
  Rig rig(c, [](InProcessBus& b) { b.SlowAnswers(dfu::kUpload, 4900); });
  const uint64_t start = rig.bus->NowMs();
  const UpgradeRun run = rig.Install(Pattern(100), path.c_str());
  EXPECT_EQ(run.status, dfu::kHostTimeout);
  EXPECT_LT(rig.bus->NowMs() - start, kBusyLimitMs + 60 * kBlockAllowanceMs);
  EXPECT_TRUE(FilesIn(dir).empty());
  EXPECT_TRUE(rig.bus->Engine().Received().empty());
  EXPECT_EQ(rig.bus->Engine().Mode(), DeviceMode::kRuntime);

  // A slow terminal within the allowance still gets its backup written.
  Rig patient(c, [](InProcessBus& b) { b.SlowAnswers(dfu::kUpload, 900); });
  EXPECT_EQ(patient.Install(Pattern(100), path.c_str()).status, 0);
  EXPECT_EQ(ReadFile(path), c.firmware);
}

TEST_F(Backup, UnwritableFolderRefusesTheStart) {
  DfuDeviceConfig c;
  Rig rig(c);
  const auto part = MakePart(Pattern(10), c.vendorId, c.runtimeProductId);
  const std::string missing = dir + "/no/such/folder/t.bak";
  EXPECT_EQ(rig.lib->RAVDeviceFirmwareUpgrade(c.serial.c_str(), 16, part.get(), missing.c_str()),
            UPG_ERR_HOST);
  EXPECT_TRUE(FilesIn(dir).empty());
}

}  // namespace
