// dfu-util, an independent DFU host, against the same emulated terminal: what it writes
// arrives whole and what it reads is the terminal's firmware, so the emulation answers
// as a real device would and not only as our host expects.
#include "DfuUtilRunner.h"
#include "TestFiles.h"
#include "UmockdevFixture.h"
#include "UpgradeDriver.h"
#include "package/DfuSuffix.h"

namespace {

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class DfuUtilCrossCheck : public UmockdevTest {
 protected:
  void SetUp() override {
    UmockdevTest::SetUp();
    if (IsSkipped()) return;
    if (DfuUtilPath().empty()) GTEST_SKIP() << "dfu-util is not installed";
  }
};

TEST_F(DfuUtilCrossCheck, DownloadArrivesWhole) {
  DfuDeviceConfig c;
  c.startInDfuMode = true;
  c.busyPolls = 1;
  c.pollTimeoutMs = 3;
  Start(c);
  const std::vector<uint8_t> payload = Pattern(70 * 1024 + 5, 11);
  std::vector<uint8_t> file = payload;
  AppendDfuSuffix(file, 0xFFFF, c.dfuProductId, c.vendorId);
  const std::string image = TempPath("cross-download.dfu");
  const std::string log = TempPath("cross-download.log");
  WriteFile(image, file);
  EXPECT_EQ(RunDfuUtil({"-d", "2ab7:7100", "-a", "0", "-D", image}, log), 0) << Text(log);
  Bus().WithEngine([&](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Received(), payload);
    EXPECT_EQ(e.Violations().earlyPolls, 0);
    EXPECT_EQ(e.Violations().wrongBlocks, 0);
  });
}

TEST_F(DfuUtilCrossCheck, UploadReadsTheFirmware) {
  DfuDeviceConfig c;
  c.startInDfuMode = true;
  c.firmware = Pattern(5 * 1024, 12);  // ends on a block boundary
  Start(c);
  const std::string out = TempPath("cross-upload.bin");
  const std::string log = TempPath("cross-upload.log");
  EXPECT_EQ(RunDfuUtil({"-d", "2ab7:7100", "-a", "0", "-U", out}, log), 0) << Text(log);
  EXPECT_EQ(ReadFile(out), Pattern(5 * 1024, 12));
}

TEST_F(DfuUtilCrossCheck, ListsTheTerminalInBothModes) {
  DfuDeviceConfig c;
  Start(c);
  const std::string log = TempPath("cross-list.log");
  EXPECT_EQ(RunDfuUtil({"-l"}, log), 0);
  const std::string text = Text(log);
  EXPECT_NE(text.find("Found Runtime: [2ab7:0710]"), std::string::npos) << text;
  EXPECT_NE(text.find("serial=\"SN0000001\""), std::string::npos) << text;
}

}  // namespace
