// The library through real libusb and udev against the emulated terminal: listing,
// versions, whole installations with the re-enumeration after DETACH and after
// manifestation, a backup, and the hot-plug notifications that go with them.
#include <chrono>
#include <climits>
#include <thread>

#include "TestFiles.h"
#include "UmockdevFixture.h"
#include "UpgradeDriver.h"
#include "device/DeviceNotification.h"

namespace {

TEST_F(UmockdevTest, ListsTheTerminalAndReadsItsVersions) {
  DfuDeviceConfig c;
  // 17 characters come before the 0xD7 byte, so it lands at info[17], where the check below shows
  // that a byte above 0x7F arrives unchanged.
  c.deviceInfo = std::string("F123456789ABCDEFG") + '\xD7' + "rest";
  Start(c);
  uint32_t descSize = 0, idSize = 0;
  ASSERT_EQ(Library().ListVESKDevices(nullptr, &descSize, nullptr, &idSize), 0u);
  std::vector<char> desc(descSize), ids(idSize);
  ASSERT_EQ(Library().ListVESKDevices(desc.data(), &descSize, ids.data(), &idSize), 0u);
  EXPECT_STREQ(desc.data(), "KVRAX VESK 710 M online");
  EXPECT_STREQ(ids.data(), "SN0000001");

  uint32_t fw = 0, loader = 0, model = 0, attributes = 0;
  uint8_t info[kDeviceInfoSize] = {};
  // The listing gave the serial in upper case; this lower-case form must find the same terminal.
  ASSERT_EQ(Library().GetwBCDDeviceFWVersion("sn0000001", 16, &fw, &loader, &model, nullptr, info), 0u);
  EXPECT_EQ(fw, 0x0120u);
  EXPECT_EQ(loader, 0x0105u);
  EXPECT_EQ(model, 710u);
  EXPECT_EQ(info[17], 0xD7);
  ASSERT_EQ(Library().GetDFUAttributes("SN0000001", 16, &attributes), 0u);
  EXPECT_EQ(attributes, c.attributes);
}

TEST_F(UmockdevTest, InstallsAWholePartThroughBothReEnumerations) {
  DfuDeviceConfig c;
  c.bcdAfterManifest = 0x0130;
  c.busyPolls = 1;
  c.pollTimeoutMs = 2;
  Start(c);
  // 153,617 bytes: in blocks of 1024 that is 150 full ones and a last one of 17, so a lost or
  // padded tail would show in Received.
  const std::vector<uint8_t> payload = Pattern(150 * 1024 + 17);
  const auto part = MakePart(payload, c.vendorId, c.runtimeProductId);
  ASSERT_EQ(Library().RAVDeviceFirmwareUpgrade("SN0000001", 16, part.get(), nullptr), 0u);
  std::vector<std::string> names;
  const UpgradeRun run = FollowWithNotifications(Library(), &names);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.percent, 100u);
  EXPECT_TRUE(PhasesInOrder(run.phases, {kPhaseInit, kPhaseDownload, kPhaseManifest}));
  Bus().WithEngine([&](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Received(), payload);
    EXPECT_EQ(e.Reenumerations(), 2);
    EXPECT_EQ(e.Violations().earlyPolls, 0);
    EXPECT_EQ(e.Violations().badRequests, 0);
    EXPECT_EQ(e.Violations().wrongBlocks, 0);
  });
  uint32_t fw = 0, loader = 0, model = 0;
  ASSERT_EQ(Library().GetwBCDDeviceFWVersion("SN0000001", 16, &fw, &loader, &model, nullptr, nullptr), 0u);
  EXPECT_EQ(fw, 0x0130u);

  // udev saw the terminal leave and return twice: run-time, DFU mode, run-time again.
  const std::string tail = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  // A minus marks a departure and a plus an arrival; the product id goes from 0710 to 7100 and
  // back while the serial stays. The whole list is compared, so a missing, repeated or reordered
  // notification fails.
  const std::vector<std::string> expected = {
      "-\\\\?\\usb#vid_2ab7&pid_0710#SN0000001" + tail, "+\\\\?\\usb#vid_2ab7&pid_7100#SN0000001" + tail,
      "-\\\\?\\usb#vid_2ab7&pid_7100#SN0000001" + tail, "+\\\\?\\usb#vid_2ab7&pid_0710#SN0000001" + tail};
  EXPECT_EQ(names, expected);
}

TEST_F(UmockdevTest, UploadsTheBackupBeforeANonTolerantDownload) {
  DfuDeviceConfig c;
  c.attributes = dfu::kAttrCanDnload | dfu::kAttrCanUpload;  // host resets, no tolerance
  c.pollTimeoutMs = 30;
  c.transferSize = 4096;
  // These 32,768 bytes are eight full blocks, so no short block marks the end: the host learns it
  // only from a further upload that returns nothing.
  c.firmware = Pattern(8 * 4096, 9);  // ends on a block boundary
  Start(c);
  const std::string backup = TempPath("umockdev-terminal.bak");
  const std::vector<uint8_t> payload = Pattern(20000, 4);
  // 0xFFFF stands for any product in a DFU file suffix, so the part is not tied to this terminal's
  // product id.
  const auto part = MakePart(payload, c.vendorId, 0xFFFF);
  ASSERT_EQ(Library().RAVDeviceFirmwareUpgrade("SN0000001", 16, part.get(), backup.c_str()), 0u);
  const UpgradeRun run = FollowUpgrade(Library());
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  // The count is that of the backup, 32,768 bytes, not the 20,000 of the part.
  EXPECT_EQ(run.bytes, 8u * 4096);
  EXPECT_EQ(ReadFile(backup), Pattern(8 * 4096, 9));
  Bus().WithEngine([&](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Received(), payload);
    EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
    EXPECT_EQ(e.Violations().earlyResets, 0);
  });
}

// The failure comes from the terminal during the download, and its DFU state and status must still
// be readable from the library after the run has ended.
TEST_F(UmockdevTest, DeviceErrorIsTheFinalStatusAndKeepsTheLastState) {
  DfuDeviceConfig c;
  c.errorAtBlock = 2;
  c.errorStatus = dfu::kErrVerify;
  Start(c);
  const auto part = MakePart(Pattern(10000), c.vendorId, c.runtimeProductId);
  ASSERT_EQ(Library().RAVDeviceFirmwareUpgrade("SN0000001", 16, part.get(), nullptr), 0u);
  const UpgradeRun run = FollowUpgrade(Library());
  EXPECT_EQ(run.status, -83);
  EXPECT_EQ(Library().LastDfuState(), dfu::kDfuError);
  EXPECT_EQ(Library().LastDfuStatus(), dfu::kErrVerify);
}

TEST_F(UmockdevTest, EndingTheLibraryInALongWaitReturnsTheTerminal) {
  // The terminal asks for 16,777 s after each block; the program ends meanwhile.
  DfuDeviceConfig c;
  // However often it is asked, the terminal stays busy, and the timeout below is the largest that
  // DFU's 24-bit field can hold. Only a wait that can be cancelled lets this test finish.
  c.busyPolls = INT_MAX;
  c.pollTimeoutMs = 0xFFFFFF;
  Start(c);
  const auto part = MakePart(Pattern(5000), c.vendorId, c.runtimeProductId);
  ASSERT_EQ(Library().RAVDeviceFirmwareUpgrade("SN0000001", 16, part.get(), nullptr), 0u);
  auto busy = [&] { return Bus().WithEngine([](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy; }); };
  // Stopping before the terminal is busy would not reach the long wait. The loop gives up after
  // 20,000 sleeps of at least 1 ms, some 20 s, and the assertion then reports it.
  for (int i = 0; i < 20000 && !busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(busy());
  // Library() must not be used after this, as its pointer is null from here on; the bus lives on
  // and can still be asked.
  StopLibrary();  // returns once the terminal is back, not after its poll timeout
  Bus().WithEngine([](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
    EXPECT_EQ(e.Reenumerations(), 2);
    EXPECT_TRUE(e.Received().empty());
  });
}

TEST_F(UmockdevTest, UnknownDeviceStatusIsOneCodeAndKeepsTheByte) {
  DfuDeviceConfig c;
  c.errorAtBlock = 1;
  // 218 lies outside the status codes that DFU defines, so the run ends with one shared code, and
  // the raw byte is fetched separately to tell such errors apart.
  c.errorStatus = 218;
  Start(c);
  const auto part = MakePart(Pattern(5000), c.vendorId, c.runtimeProductId);
  ASSERT_EQ(Library().RAVDeviceFirmwareUpgrade("SN0000001", 16, part.get(), nullptr), 0u);
  const UpgradeRun run = FollowUpgrade(Library());
  EXPECT_EQ(run.status, kStatusUnknownTerminalError);
  uint8_t byte = 0;
  EXPECT_TRUE(Library().LastTerminalStatus(&byte));
  EXPECT_EQ(byte, 218);
  Bus().WithEngine([](DfuDeviceEngine& e) { EXPECT_EQ(e.Mode(), DeviceMode::kRuntime); });
}

}  // namespace
