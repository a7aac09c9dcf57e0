// Returning a terminal that an interrupted host left in DFU mode to run-time mode: the
// library call behind --reset-terminal and the window's context menu.
#include <gtest/gtest.h>

#include <functional>

#include "InProcessBus.h"
#include "device/TerminalReset.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

// Puts a terminal into a given mode, asks ResetTerminal to bring it back and compares the result
// with the engine's mode and its count of re-enumerations. Each table row prepares the terminal
// through one hook and the bus through another, then names the id to ask for. A separate test
// drives the bus by hand to leave a download half done before the library steps in. The last one
// checks the message texts for every result and needs no terminal.
struct ReturnCase {
  const char* name;
  std::function<void(DfuDeviceConfig&)> device;
  std::function<void(InProcessBus&)> bus;
  const char* id;
  TerminalResetResult result;
  DeviceMode modeAfter;
  int reenumerations;
};

// The default terminal starts in run-time mode, which is what AlreadyInRuntimeMode needs.
void Nothing(DfuDeviceConfig&) {}
void Quiet(InProcessBus&) {}
void InDfuMode(DfuDeviceConfig& c) {
  c.startInDfuMode = true;
}

// One re-enumeration means the terminal was reset and came back, whatever mode it came back in.
// FirmwareDoesNotStart therefore expects 1 although it stays in DFU mode, while NeverComesBack
// expects 0 because the return never happens.
const ReturnCase kCases[] = {
    {"FromDfuMode", InDfuMode, Quiet, "SN0000001", TerminalResetResult::kBackInRuntime, DeviceMode::kRuntime,
     1},
    {"IdInOtherLetterCase", InDfuMode, Quiet, "sn0000001", TerminalResetResult::kBackInRuntime,
     DeviceMode::kRuntime, 1},
    {"AlreadyInRuntimeMode", Nothing, Quiet, "SN0000001", TerminalResetResult::kAlreadyRuntime,
     DeviceMode::kRuntime, 0},
    {"UnknownId", InDfuMode, Quiet, "SN9", TerminalResetResult::kNotFound, DeviceMode::kDfu, 0},
    {"FirmwareDoesNotStart",
     [](DfuDeviceConfig& c) {
       c.startInDfuMode = true;
       c.firmwareStarts = false;
     },
     Quiet, "SN0000001", TerminalResetResult::kStaysInDfuMode, DeviceMode::kDfu, 1},
    {"NeverComesBack", InDfuMode, [](InProcessBus& b) { b.NeverReturn(); }, "SN0000001",
     TerminalResetResult::kNotBack, DeviceMode::kDfu, 0},
    {"HeldByAnotherProgram", InDfuMode, [](InProcessBus& b) { b.FailClaims(kUsbErrorBusy); }, "SN0000001",
     TerminalResetResult::kNoAccess, DeviceMode::kDfu, 0},
};

class ReturnToRuntime : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(ReturnToRuntime, EndsWithTheExpectedResult) {
  const ReturnCase& c = GetParam();
  DfuDeviceConfig config;
  c.device(config);
  InProcessBus* bus = nullptr;
  const auto lib = LibraryOnBus(config, &bus, c.bus);
  // The call returns the final result itself, so there is nothing to follow afterwards as there is
  // with an upgrade.
  EXPECT_EQ(ResetTerminal(*lib, c.id), c.result);
  EXPECT_EQ(bus->Engine().Mode(), c.modeAfter);
  EXPECT_EQ(bus->Engine().Reenumerations(), c.reenumerations);
  // Holds for failing rows too: no ending excuses a request that the terminal's state does not
  // allow.
  EXPECT_EQ(bus->Engine().Violations().badRequests, 0);
}

// The prefix makes this suite Usb/ReturnToRuntime, apart from the plain tests below that share the
// name.
INSTANTIATE_TEST_SUITE_P(Usb, ReturnToRuntime, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReturnCase>& i) { return i.param.name; });

TEST(ReturnToRuntime, TerminalLeftInTheMiddleOfADownloadIsAbortedFirst) {
  // A host that stopped talking after two blocks: the terminal waits in dfuDNLOAD-IDLE.
  DfuDeviceConfig config;
  config.startInDfuMode = true;
  InProcessBus* b = nullptr;
  const auto lib = LibraryOnBus(config, &b);
  InProcessBus& bus = *b;
  uint8_t block[64] = {};
  // The counter is also the block number sent in the request. The test talks to the bus directly,
  // so the library has not seen this download.
  for (uint16_t n = 0; n < 2; ++n) {
    ASSERT_EQ(bus.Control(0, bus.Scan(config.vendorId).at(0).address,
                          {dfu::kRequestTypeOut, dfu::kDnload, n, 0, 64}, block),
              64);
    uint8_t status[6];
    // The DFU standard has the host ask for the status after each block; this takes the terminal
    // to dfuDNLOAD-IDLE, where it accepts the next one.
    bus.Control(0, bus.Scan(config.vendorId).at(0).address, {dfu::kRequestTypeIn, dfu::kGetStatus, 0, 0, 6},
                status);
  }
  // If the terminal were in another state, the reset below would prove nothing about aborting a
  // download.
  ASSERT_EQ(bus.Engine().State(), dfu::kDnloadIdle);
  EXPECT_EQ(ResetTerminal(*lib, config.serial), TerminalResetResult::kBackInRuntime);
  EXPECT_EQ(bus.Engine().Mode(), DeviceMode::kRuntime);
  EXPECT_EQ(bus.Engine().Violations().badRequests, 0);  // ABORT before the reset, as the state asks
}

TEST(ReturnToRuntime, MessagesNameTheTerminalInEachLanguage) {
  const std::string id = "SN0000001";
  // Three languages and eight results give 24 messages, each of which must contain the id.
  // kInstallRunning and kNotSupported appear in no row of the table above, so here only their
  // texts are checked.
  for (texts::Language language :
       {texts::Language::English, texts::Language::German, texts::Language::French})
    for (TerminalResetResult r : {TerminalResetResult::kBackInRuntime, TerminalResetResult::kAlreadyRuntime,
                                  TerminalResetResult::kNotFound, TerminalResetResult::kNoAccess,
                                  TerminalResetResult::kStaysInDfuMode, TerminalResetResult::kNotBack,
                                  TerminalResetResult::kInstallRunning, TerminalResetResult::kNotSupported})
      EXPECT_NE(TerminalResetMessage(r, language, id).find(id), std::string::npos) << static_cast<int>(r);
  EXPECT_EQ(TerminalResetMessage(TerminalResetResult::kBackInRuntime, texts::Language::English, id),
            "Terminal SN0000001 is back in run-time mode.");
}

}  // namespace
