// Terminals alike (same vendor and product ids, serials of their own) on one emulated bus,
// 4 and 16 of them, installed at once by the fleet mode of zozi-upgrade itself: each run
// finds its own terminal again when all of them come back in DFU mode (by serial, or by port
// where the loader has none) and in run-time mode, every one is verified, and the one
// terminal pulled off the bus during its download fails alone.
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "ProgramOverUsb.h"
#include "ProgramRuns.h"
#include "TestFiles.h"

namespace {

std::string Serial(int i) {
  char serial[24];
  std::snprintf(serial, sizeof serial, "00710001%02d", i + 1);
  return serial;
}

// The events of a --json log, with the lines that are none (the emulation's warnings) left out.
std::vector<nlohmann::json> Events(const std::string& log) {
  std::vector<nlohmann::json> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() == '{') {
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (!event.is_discarded()) out.push_back(std::move(event));
    }
  return out;
}

// The parameters: how many terminals, and whether the loaders tell their serial in DFU mode.
// Without it, a run finds its terminal back by the port it left. The last terminal is the
// one unplugged during its download.
class ManyTerminals : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    terminals = std::get<0>(GetParam());
    pulled = terminals - 1;
    if (!UmockdevPreloaded())
      GTEST_SKIP() << "needs the umockdev preload: run through ctest or umockdev-wrapper";
    if (std::string(ZOZI_UPGRADE_PATH).empty()) GTEST_SKIP() << "zozi-upgrade was not built";
    dir = TempDir();
    package = WriteDescribedTerminalPackage(dir);
    settings = WriteUsbSettings(dir);
    for (int i = 0; i < terminals; ++i) {
      DfuDeviceConfig c = DescribedTerminal();
      c.serial = Serial(i);
      c.serialInDfuMode = std::get<1>(GetParam());
      if (i == pulled) {
        c.pauseAtBlock = 3;  // the host sleeps there: the cable is pulled meanwhile
        c.pauseMs = 2000;
      }
      buses.push_back(i == 0 ? std::make_unique<UmockdevDfuBus>(c)
                             : std::make_unique<UmockdevDfuBus>(*buses.front(), i + 1, c));
    }
  }
  void TearDown() override {
    while (!buses.empty()) buses.pop_back();  // the first bus holds the testbed: last
  }
  template <typename F>
  bool Engine(int i, F f) {
    return buses[i]->WithEngine(f);
  }

  int terminals = 0, pulled = 0;  // how many, and the one unplugged
  std::string dir, package, settings;
  std::vector<std::unique_ptr<UmockdevDfuBus>> buses;
};

TEST_P(ManyTerminals, AllButTheOneUnpluggedAreVerifiedAndItFailsAlone) {
  std::vector<std::string> args = {"--cli", "--settings", settings, "--json", "--package", package};
  for (int i = 0; i < terminals; ++i) args.insert(args.end(), {"--device", Serial(i)});
  // Each run hears the bus's uevents as it would on a real bus (see UeventSocketPerProcess.cpp)
  // and locks the terminals in a folder of this test's own: other runs on the machine may use
  // the same IDs.
  ProgramRuns runs(dir);
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = runs.Start(args, "fleet");
  ASSERT_GT(pid, 0);

  auto pausing = [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy && e.DnloadBlocks().size() == 4; };
  for (int i = 0; i < 30000 && !Engine(pulled, pausing); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool pulledInDownload = Engine(pulled, pausing);
  buses[pulled]->Unplug();
  const ProgramEnd end = runs.Wait(pid, "fleet", started, 240000);
  RecordProperty("fleet_seconds", std::to_string(end.seconds));
  const std::string text = end.out + end.err;
  const int exitCode = end.exitCode;
  ASSERT_TRUE(pulledInDownload) << text;

  EXPECT_EQ(exitCode, 1) << text;  // a failed terminal ranks first among these outcomes
  const std::vector<nlohmann::json> events = Events(end.out);
  ASSERT_FALSE(events.empty()) << text;
  const nlohmann::json& summary = events.back();
  ASSERT_EQ(summary.value("event", ""), "summary") << text;
  EXPECT_EQ(summary.value("exitCode", -1), 1);
  ASSERT_EQ(summary["terminals"].size(), static_cast<size_t>(terminals)) << summary.dump();
  std::vector<uint8_t> image;  // what the first terminal received
  for (int i = 0; i < terminals; ++i) {
    SCOPED_TRACE(Serial(i));
    const nlohmann::json& t = summary["terminals"][i];
    EXPECT_EQ(t.value("terminal", ""), Serial(i));
    // Each run's own result: versions as numbers, read back from its own terminal.
    const nlohmann::json* result = nullptr;
    for (const nlohmann::json& e : events)
      if (e.value("event", "") == "result" && e.value("terminal", "") == Serial(i)) result = &e;
    ASSERT_NE(result, nullptr) << text;
    EXPECT_EQ((*result)["versionBefore"].value("firmware", ""), "4.7.0");
    if (i == pulled) {
      EXPECT_EQ(t.value("outcome", ""), "failed");
      EXPECT_NE(t.value("reason", "").find("left the USB bus"), std::string::npos) << t.dump();
      EXPECT_EQ(result->value("partsWritten", -1), 0);
      EXPECT_TRUE(Engine(i, [](DfuDeviceEngine& e) { return e.Received().empty(); }));
    } else {
      EXPECT_EQ(t.value("outcome", ""), "success") << t.dump();
      EXPECT_EQ((*result)["versionAfter"].value("firmware", ""), "4.7.1");
      EXPECT_EQ(result->value("partsWritten", -1), 1);
      Engine(i, [&](DfuDeviceEngine& e) {
        EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
        // The same whole image on each, none of another terminal's blocks.
        if (image.empty()) image = e.Received();
        EXPECT_GT(e.Received().size(), 40000u);
        EXPECT_EQ(e.Received(), image);
        EXPECT_EQ(e.Reenumerations(), 2);
        EXPECT_EQ(e.Violations().badRequests, 0);
        return true;
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loaders, ManyTerminals,
                         ::testing::Values(std::make_tuple(4, true), std::make_tuple(4, false),
                                           std::make_tuple(16, true)),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::to_string(std::get<0>(info.param)) + "Terminals" +
                                  (std::get<1>(info.param) ? "WithSerialInDfuMode"
                                                           : "WithoutSerialInDfuMode");
                         });

}  // namespace
