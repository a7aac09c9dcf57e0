// zozi-upgrade on the emulated bus with the device events delivered, as a udev daemon does,
// and withheld, as on a system without one (containers, WSL2): there it says once that it
// scans and finds the terminal again by looking at the bus. Either way a two-part
// installation ends verified, a terminal in DFU mode is reset to run-time mode, and a
// terminal pulled off the bus is reported as such, not as one that did not come back.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "ProgramOverUsb.h"
#include "ProgramRuns.h"
#include "TestFiles.h"
#include "cli/CliExitCodes.h"

namespace {

constexpr const char* kScanning = "no device events on this system: terminals are found by scanning";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The run's --json result event.
nlohmann::json Result(const std::string& out) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() == '{') {
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (!event.is_discarded() && event.value("event", "") == "result") return event;
    }
  return {};
}

// The parameter: whether the uevents are withheld.
class BusScanning : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!UmockdevPreloaded())
      GTEST_SKIP() << "needs the umockdev preload: run through ctest or umockdev-wrapper";
    if (std::string(ZOZI_UPGRADE_PATH).empty()) GTEST_SKIP() << "zozi-upgrade was not built";
    dir = TempDir();
    settings = WriteUsbSettings(dir);
    runs = std::make_unique<ProgramRuns>(dir);
    if (GetParam()) runs->environment.push_back("ZOZI_TEST_UEVENTS=withheld");
  }
  std::vector<std::string> Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--cli", "--settings", settings, "--json"});
    return args;
  }
  // Runs the program to its end; its standard error says once that it scans, or never.
  ProgramEnd Run(const std::vector<std::string>& args, const std::string& name) {
    const ProgramEnd end = runs->Wait(runs->Start(Cli(args), name), name);
    EXPECT_EQ(end.signal, 0) << end.out << end.err;
    EXPECT_EQ(Count(end.err, kScanning), GetParam() ? 1u : 0u) << end.err;
    return end;
  }

  std::string dir, settings;
  std::unique_ptr<ProgramRuns> runs;
};

TEST_P(BusScanning, TwoPartInstallationEndsVerified) {
  const DfuDeviceConfig terminal = DescribedTerminal();
  UmockdevDfuBus bus(terminal);
  const std::string package = WriteTwoPartPackage(dir);
  const ProgramEnd end = Run({"--device", terminal.serial, "--package", package}, "install");
  EXPECT_EQ(end.exitCode, kCliSuccess) << end.out << end.err;
  EXPECT_EQ(Result(end.out).value("partsWritten", -1), 2) << end.out;
  bus.WithEngine([](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
    EXPECT_EQ(e.Reenumerations(), 4);  // into DFU mode and back, for each part
    EXPECT_EQ(e.Violations().badRequests, 0);
  });
}

TEST_P(BusScanning, ResetFromDfuModeEndsInRunTimeMode) {
  DfuDeviceConfig terminal = DescribedTerminal();
  terminal.startInDfuMode = true;
  UmockdevDfuBus bus(terminal);
  const ProgramEnd end = Run({"--reset-terminal", terminal.serial}, "reset");
  EXPECT_EQ(end.exitCode, kCliSuccess) << end.out << end.err;
  EXPECT_NE(end.out.find("back in run-time mode"), std::string::npos) << end.out;
  bus.WithEngine([](DfuDeviceEngine& e) { EXPECT_EQ(e.Mode(), DeviceMode::kRuntime); });
}

TEST_P(BusScanning, UnpluggedTerminalIsReportedAsGone) {
  DfuDeviceConfig terminal = DescribedTerminal();
  terminal.pauseAtBlock = 3;  // the host waits there: the cable is pulled meanwhile
  terminal.pauseMs = 2000;
  UmockdevDfuBus bus(terminal);
  const std::string package = WriteDescribedTerminalPackage(dir);
  const pid_t pid = runs->Start(Cli({"--device", terminal.serial, "--package", package}), "install");
  ASSERT_GT(pid, 0);
  auto pausing = [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy && e.DnloadBlocks().size() == 4; };
  for (int i = 0; i < 30000 && !bus.WithEngine(pausing); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool pulledInDownload = bus.WithEngine(pausing);
  bus.Unplug();
  const ProgramEnd end = runs->Wait(pid, "install");
  ASSERT_TRUE(pulledInDownload) << end.out << end.err;
  EXPECT_EQ(end.signal, 0) << end.out << end.err;
  EXPECT_EQ(Count(end.err, kScanning), GetParam() ? 1u : 0u) << end.err;
  EXPECT_EQ(end.exitCode, kCliFailed) << end.out << end.err;
  EXPECT_NE(Result(end.out).value("reason", "").find("left the USB bus"), std::string::npos) << end.out;
}

INSTANTIATE_TEST_SUITE_P(UeventsDeliveredOrWithheld, BusScanning, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Withheld" : "Delivered";
                         });

}  // namespace
