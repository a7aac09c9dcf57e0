// Two installations started together on one terminal on the emulated bus, through real
// libusb, a hundred times: exactly one installs, the other ends at once with exit 10 and
// names the process that holds the terminal; never a crash, and the terminal always ends in
// run-time mode with the whole image and nothing a DFU device would refuse.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ProgramOverUsb.h"
#include "ProgramRuns.h"
#include "TestFiles.h"
#include "cli/CliExitCodes.h"

namespace {

constexpr int kRounds = 100;

TEST(TwoRunsOverUsb, ExactlyOneInstallsTheOtherIsRefusedWithTheHolder) {
  if (!UmockdevPreloaded())
    GTEST_SKIP() << "needs the umockdev preload: run through ctest or umockdev-wrapper";
  if (std::string(ZOZI_UPGRADE_PATH).empty()) GTEST_SKIP() << "zozi-upgrade was not built";
  const std::string dir = TempDir();
  const std::string package = WriteDescribedTerminalPackage(dir);
  const std::string settings = WriteUsbSettings(dir);
  ProgramRuns runs(dir);
  DfuDeviceConfig terminal = DescribedTerminal();
  // The installing run rests a second in its download: the other surely meets it there,
  // however slowly the machine starts processes.
  terminal.pauseAtBlock = 3;
  terminal.pauseMs = 1000;
  const std::vector<std::string> args = {"--cli",    "--settings",    settings,    "--json",
                                         "--device", terminal.serial, "--package", package};

  std::vector<uint8_t> image;  // what the first round's terminal received
  size_t installs = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A terminal of its own each round: after an installation the package no longer fits.
    UmockdevDfuBus bus(terminal);
    const pid_t a = runs.Start(args, "a");
    const pid_t b = runs.Start(args, "b");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const ProgramEnd first = runs.Wait(a, "a");
    const ProgramEnd second = runs.Wait(b, "b");
    ASSERT_EQ(first.signal, 0) << strsignal(first.signal) << first.out << first.err;
    ASSERT_EQ(second.signal, 0) << strsignal(second.signal) << second.out << second.err;
    const bool aInstalled = first.exitCode == kCliSuccess;
    const ProgramEnd& installed = aInstalled ? first : second;
    const ProgramEnd& refused = aInstalled ? second : first;
    ASSERT_EQ(installed.exitCode, kCliSuccess) << installed.out << installed.err;
    ASSERT_EQ(refused.exitCode, kCliTerminalBusy) << refused.out << refused.err;
    const std::string busy = "The terminal 0071000123 is being updated by another program (process " +
                             std::to_string(aInstalled ? a : b) + " of user " +
                             ::getpwuid(::geteuid())->pw_name + ").";
    EXPECT_NE(refused.out.find(busy), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("\"outcome\":\"terminal busy\""), std::string::npos) << refused.out;
    ++installs;

    bus.WithEngine([&](DfuDeviceEngine& e) {
      EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
      if (image.empty()) image = e.Received();
      EXPECT_GT(e.Received().size(), 40000u);
      EXPECT_EQ(e.Received(), image);
      EXPECT_EQ(e.Reenumerations(), 2);
      const DfuDeviceViolations& v = e.Violations();
      EXPECT_EQ(v.badRequests + v.wrongBlocks + v.earlyPolls + v.earlyResets, 0)
          << v.badRequests << " bad requests, " << v.wrongBlocks << " wrong blocks, " << v.earlyPolls
          << " early polls, " << v.earlyResets << " early resets";
    });
    if (HasFatalFailure()) return;
  }
  // One success record per round.
  size_t successes = 0;
  for (const nlohmann::json& record : runs.History()) successes += record.value("result", "") == "success";
  EXPECT_EQ(successes, installs);
}

}  // namespace
