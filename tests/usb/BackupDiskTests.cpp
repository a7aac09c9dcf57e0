// The backup upload onto a disk too small for the terminal's image: the installation ends
// before anything is written to the terminal, no half backup is left, and the library
// names the full disk as the cause.
#include <gtest/gtest.h>

#include <filesystem>

#include "InProcessBus.h"
#include "TestFiles.h"
#include "UpgradeDriver.h"
#include "device/sim/SimDeviceLibrary.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "scenario/VirtualClock.h"

namespace {

struct DiskCase {
  const char* name;
  size_t diskBytes;
  int32_t status;
  FailureCause cause;
};

const DiskCase kDiskCases[] = {
    {"TooSmall", 16 * 1024, -72, FailureCause::kBackupDiskFull},
    {"Roomy", 1024 * 1024, 0, FailureCause::kNone},
};

class BackupDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(BackupDisk, FullDiskIsNamedAsTheCause) {
  const DiskCase& c = GetParam();
  std::string why;
  const std::string disk = SmallDisk(c.diskBytes, &why);
  if (disk.empty()) GTEST_SKIP() << why;
  DfuDeviceConfig config;
  config.firmware = Pattern(64 * 1024, 7);
  InProcessBus* bus = nullptr;
  const auto lib = LibraryOnBus(config, &bus);
  const std::vector<uint8_t> payload = Pattern(3000);
  const auto part = MakePart(payload, config.vendorId, config.runtimeProductId);
  const std::string backup = disk + "/terminal.bak";

  ASSERT_EQ(lib->RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, part.get(), backup.c_str()), 0u);
  const UpgradeRun run = FollowUpgrade(*lib);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(lib->LastFailureCause(), c.cause);
  EXPECT_EQ(bus->Engine().Mode(), DeviceMode::kRuntime);
  if (c.status == 0) {
    EXPECT_EQ(ReadFile(backup), config.firmware);
    EXPECT_EQ(bus->Engine().Received(), payload);
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(disk));   // neither the file nor its temporary
    EXPECT_TRUE(bus->Engine().Received().empty());  // the terminal was not written
  }
}

// The simulated terminal writes its backup the same way and names the same cause.
TEST_P(BackupDisk, SimulatorNamesTheSameCause) {
  const DiskCase& c = GetParam();
  std::string why;
  const std::string disk = SmallDisk(c.diskBytes, &why);
  if (disk.empty()) GTEST_SKIP() << why;
  VirtualClock clock;
  std::string error;
  const auto lib = CreateSimDeviceLibrary(
      nlohmann::json::parse(R"({"terminals": [{"id": "T", "fw": "4.7.0", "loader": "1.2.0",
                                               "firmwareSize": 65536}]})"),
      clock, &error);
  ASSERT_TRUE(lib) << error;
  const auto part = MakePart(Pattern(3000), 0x2ab7, 0xFFFF);
  const std::string backup = disk + "/terminal.bak";
  ASSERT_EQ(lib->RAVDeviceFirmwareUpgrade("T", 16, part.get(), backup.c_str()), 0u);
  uint32_t bytes = 0, percent = 0, phase = 0;
  int32_t status = 0;
  uint32_t ended = 0;
  for (uint64_t t = 0; t < 60000 && !ended; t += 50) {
    clock.Set(t);
    ended = lib->GetUpgradeStatus(&bytes, &percent, &phase, &status);
  }
  ASSERT_NE(ended, 0u);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(lib->LastFailureCause(), c.cause);
  if (c.status != 0) {
    EXPECT_TRUE(std::filesystem::is_empty(disk));
  }
}

INSTANTIATE_TEST_SUITE_P(Usb, BackupDisk, ::testing::ValuesIn(kDiskCases),
                         [](const ::testing::TestParamInfo<DiskCase>& i) { return i.param.name; });

}  // namespace
