// Stopping an installation on a USB terminal: granted until the first block of the download
// goes out (the transfer is aborted, a backup begun is not kept and the terminal is reset into
// its firmware), refused after it (the part runs to its end).
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>

#include "InProcessBus.h"
#include "TestFiles.h"
#include "UpgradeDriver.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

struct StopCase {
  const char* name;
  uint8_t request;  // the stop comes as the `count`-th of these reaches the terminal
  uint32_t count;
  bool backup;
  bool granted;
};

size_t FileCount(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class UsbStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(UsbStop, OnlyBeforeTheFirstBlockIsWritten) {
  const StopCase& c = GetParam();
  DfuDeviceConfig config;
  config.firmware = Pattern(8 * 1024, 5);
  config.bcdAfterManifest = 0x0200;
  InProcessBus* bus = nullptr;
  const auto library = LibraryOnBus(config, &bus);
  std::atomic<int> granted{-1};
  UsbDeviceLibrary& lib = *library;
  bus->OnRequest(c.request, c.count, [&] { granted = lib.AbortUpgrade() ? 1 : 0; });

  const std::string dir = TempDir();
  const std::string backup = dir + "/t.bak";
  const std::vector<uint8_t> payload = Pattern(5000);
  const auto part = MakePart(payload, config.vendorId, config.runtimeProductId);
  ASSERT_EQ(lib.RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, part.get(),
                                         c.backup ? backup.c_str() : nullptr),
            0u);
  const UpgradeRun run = FollowUpgrade(lib);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(granted, c.granted ? 1 : 0);
  EXPECT_EQ(run.status, c.granted ? kStatusStoppedUntouched : 0);
  EXPECT_EQ(bus->Engine().Mode(), DeviceMode::kRuntime);
  EXPECT_EQ(bus->Engine().Violations().badRequests, 0);
  if (c.granted) {
    EXPECT_TRUE(bus->Engine().Received().empty());
    EXPECT_EQ(FileCount(dir), 0u);
    EXPECT_EQ(lib.LastFailureCause(), FailureCause::kNone);
  } else {
    EXPECT_EQ(bus->Engine().Received(), payload);
    EXPECT_EQ(FileCount(dir), c.backup ? 1u : 0u);
  }
  EXPECT_FALSE(lib.AbortUpgrade());  // nothing runs any more
}

const StopCase kStops[] = {
    {"AtTheDetach", dfu::kDetach, 1, false, true},
    {"DuringTheBackup", dfu::kUpload, 3, true, true},
    {"DuringTheDownload", dfu::kDnload, 2, true, false},
};

INSTANTIATE_TEST_SUITE_P(Usb, UsbStop, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
