// The signals of everyday life through real libusb: SIGHUP (a dropped SSH session), SIGTERM
// (logout, kill) and SIGINT (Ctrl-C) sent to zozi-upgrade --cli on the emulated bus. While the
// terminal's flash is untouched (on its way into DFU mode after the detach, during the backup
// upload) the run ends at once and the terminal runs its firmware again; during a part's
// download the part is finished first. Exit 130, the true count of written parts and an
// "interrupted" record either way; a closed standard output ends only the printing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ProgramOverUsb.h"
#include "ProgramRuns.h"
#include "TestFiles.h"
#include "cli/CliExitCodes.h"

namespace {

// Part 1 of 2 is written during "download"; the backup is read during "upload"; "detach":
// the terminal is off the bus on its way into DFU mode.
struct SignalCase {
  int signal;
  const char* phase;
};

// Waits until `ready` holds for the terminal; false after thirty seconds.
bool WaitForTerminal(UmockdevDfuBus& bus, const std::function<bool(DfuDeviceEngine&)>& ready) {
  for (int i = 0; i < 3000; ++i) {
    if (bus.WithEngine(ready)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class StopSignalOverUsb : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    if (!UmockdevPreloaded())
      GTEST_SKIP() << "needs the umockdev preload: run through ctest or umockdev-wrapper";
    if (std::string(ZOZI_UPGRADE_PATH).empty()) GTEST_SKIP() << "zozi-upgrade was not built";
    dir = TempDir();
    settings = WriteUsbSettings(dir);
  }
  std::string dir, settings;
};

TEST_P(StopSignalOverUsb, EndsAtTheNextSafePoint) {
  const SignalCase& c = GetParam();
  const std::string phase = c.phase;
  ProgramRuns runs(dir);
  DfuDeviceConfig terminal = DescribedTerminal();
  // A terminal that can give its firmware for a backup, asked for one.
  terminal.attributes |= dfu::kAttrCanUpload;
  terminal.firmware.assign(64 * 1024, 0x5a);
  if (phase == "download") {
    terminal.pauseAtBlock = 3;  // the host rests there: the signal comes in the middle of the part
    terminal.pauseMs = 1500;
  }
  UmockdevDfuBus bus(terminal);
  if (phase == "detach") bus.offBusMs = 1500;     // a slow way into DFU mode
  if (phase == "upload") bus.uploadReplyMs = 40;  // 64 blocks: about 2.5 s
  const std::string package = WritePackageFile(dir, DescribedTerminalTwoPartPackage(), "two-parts.ppu");
  const std::string backup = runs.Path("rollback.bin");
  const pid_t run = runs.Start({"--cli", "--settings", settings, "--device", terminal.serial, "--package",
                                package, "--backup", backup},
                               "run");
  ASSERT_GT(run, 0);

  std::function<bool(DfuDeviceEngine&)> inPhase;
  if (phase == "detach")
    inPhase = [](DfuDeviceEngine& e) { return e.Mode() == DeviceMode::kRuntime && e.WantsReenumeration(); };
  else if (phase == "upload")
    inPhase = [](DfuDeviceEngine& e) { return e.State() == dfu::kUploadIdle; };
  else
    inPhase = [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy && e.DnloadBlocks().size() == 4; };
  ASSERT_TRUE(WaitForTerminal(bus, inPhase)) << runs.Read("run.err");
  if (phase == "detach")  // well off the bus
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = std::chrono::steady_clock::now();
  ::kill(run, c.signal);
  const ProgramEnd end = runs.Wait(run, "run", sent);
  RecordProperty("ended_after_s", std::to_string(end.seconds));
  EXPECT_EQ(end.signal, 0) << strsignal(end.signal);
  EXPECT_EQ(end.exitCode, kCliInterrupted) << end.out << end.err;
  const std::vector<nlohmann::json> records = runs.History();
  ASSERT_FALSE(records.empty()) << end.err;
  EXPECT_EQ(records.back().value("result", ""), "interrupted") << records.back().dump();

  if (phase == "download") {
    // The part was finished: the terminal runs the firmware it received whole.
    EXPECT_NE(end.err.find("1 of 2 parts were written"), std::string::npos) << end.err;
    bus.WithEngine([](DfuDeviceEngine& e) {
      EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
      EXPECT_GT(e.Received().size(), 40000u);  // set once the download is complete
      EXPECT_EQ(e.Reenumerations(), 2);
    });
  } else {
    // Nothing was written: ended at once, the terminal runs its firmware again, and no
    // backup (complete or begun) is left.
    EXPECT_LT(end.seconds, 5.0);
    EXPECT_NE(end.err.find("0 of 2 parts were written"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find("runs its firmware again"), std::string::npos) << end.err;
    // In the phase meant: on the way into DFU mode, the run is still initialising.
    const std::string when = phase == "upload" ? "(upload)" : "(initialisation)";
    EXPECT_NE(end.err.find("interrupted before part 1/2 changed the terminal " + when), std::string::npos)
        << end.err;
    for (const auto& part : records.back().value("parts", nlohmann::json::array()))
      EXPECT_NE(part.value("result", ""), "written") << records.back().dump();
    bus.WithEngine([](DfuDeviceEngine& e) {
      EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
      EXPECT_TRUE(e.Received().empty());
      EXPECT_TRUE(e.DnloadBlocks().empty());
    });
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().rfind("rollback", 0), std::string::npos) << entry.path();
  }
  bus.WithEngine([](DfuDeviceEngine& e) {
    const DfuDeviceViolations& v = e.Violations();
    EXPECT_EQ(v.badRequests + v.wrongBlocks + v.earlyPolls + v.earlyResets, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(SignalsAndPhases, StopSignalOverUsb,
                         ::testing::Values(SignalCase{SIGHUP, "detach"}, SignalCase{SIGTERM, "detach"},
                                           SignalCase{SIGINT, "detach"}, SignalCase{SIGHUP, "upload"},
                                           SignalCase{SIGTERM, "upload"}, SignalCase{SIGINT, "upload"},
                                           SignalCase{SIGHUP, "download"}, SignalCase{SIGTERM, "download"},
                                           SignalCase{SIGINT, "download"}),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(info.param.signal)) + "_" + info.param.phase;
                         });

// A reader that goes away (| grep -m1, a closed SSH channel) during the download: the run
// installs on, unprinted, and ends with its result.
TEST(ClosedOutputOverUsb, TheInstallationGoesOnWithoutItsReader) {
  if (!UmockdevPreloaded())
    GTEST_SKIP() << "needs the umockdev preload: run through ctest or umockdev-wrapper";
  if (std::string(ZOZI_UPGRADE_PATH).empty()) GTEST_SKIP() << "zozi-upgrade was not built";
  const std::string dir = TempDir();
  ProgramRuns runs(dir);
  DfuDeviceConfig terminal = DescribedTerminal();
  terminal.pauseAtBlock = 3;  // the reader leaves while the part is written
  terminal.pauseMs = 500;
  UmockdevDfuBus bus(terminal);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const pid_t run = runs.Start({"--cli", "--settings", WriteUsbSettings(dir), "--device", terminal.serial,
                                "--package", WriteDescribedTerminalPackage(dir)},
                               "run", fds[1]);
  ::close(fds[1]);
  ASSERT_GT(run, 0);
  std::string seen;
  char buf[256];
  // "Download: 0 %" is shown before the part begins: wait for a later figure.
  auto downloading = [&seen] {
    for (size_t at = seen.find("Download: "); at != std::string::npos; at = seen.find("Download: ", at + 1))
      if (at + 10 < seen.size() && seen[at + 10] >= '1' && seen[at + 10] <= '9') return true;
    return false;
  };
  while (!downloading()) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);  // the reader is gone
  const ProgramEnd end = runs.Wait(run, "run");
  ASSERT_EQ(end.signal, 0) << strsignal(end.signal) << end.err;
  EXPECT_EQ(end.exitCode, kCliSuccess) << seen << end.err;
  const std::vector<nlohmann::json> records = runs.History();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().value("result", ""), "success");
  bus.WithEngine([](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
    EXPECT_GT(e.Received().size(), 40000u);
  });
}

}  // namespace
