// The window's stop (a stop signal, its close box) during an installation on the emulated
// bus through real libusb: while the terminal is on its way into DFU mode nothing is written
// yet, so the attempt is interrupted at once and the terminal sent back to run-time mode;
// during the download the part is finished first, then the attempt is interrupted with it
// counted.
#include <chrono>
#include <functional>
#include <string>

#include "WizardOverUsb.h"

namespace {

class WizardStopOverUsb : public WizardOverUsb, public ::testing::WithParamInterface<const char*> {};

TEST_P(WizardStopOverUsb, StopsAtTheNextSafePoint) {
  const std::string phase = GetParam();
  const bool download = phase == "download";
  DfuDeviceConfig config = DescribedTerminal();
  std::function<bool(DfuDeviceEngine&)> inPhase;
  if (download) {
    config.pauseAtBlock = 3;  // the host rests there: the stop comes in the middle of the part
    config.pauseMs = 1500;
    inPhase = [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy && e.DnloadBlocks().size() == 4; };
  } else {
    offBusMs = 1500;  // a slow way into DFU mode
    inPhase = [](DfuDeviceEngine& e) { return e.Mode() == DeviceMode::kRuntime && e.WantsReenumeration(); };
  }
  BeginInstallation(config, DescribedTerminalTwoPartPackage());
  RunUntil([&] { return Bus().WithEngine(inPhase); });
  ASSERT_TRUE(Bus().WithEngine(inPhase));
  RunUntil([] { return false; }, 300);  // well inside the phase

  const auto stopped = std::chrono::steady_clock::now();
  dlg->OnStopRequest(true);
  RunUntil([&] { return host->Ended(); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  RecordProperty("ended_after_s", std::to_string(seconds));
  ASSERT_TRUE(host->Ended());

  const InstallAttempt& attempt = dlg->m_attempt;
  EXPECT_EQ(attempt.Outcome(), AttemptOutcome::Interrupted) << attempt.Reason();
  EXPECT_FALSE(dlg->m_stoppingPart);
  EXPECT_EQ(host->HasTimer(ctl::kTimerStatus), false);
  bool abortAsked = false;
  for (const LibraryCall& call : calls) abortAsked = abortAsked || call.name == "AbortUpgrade";
  Bus().WithEngine([&](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Mode(), DeviceMode::kRuntime);
    EXPECT_EQ(e.Violations().badRequests, 0);
    if (download) {
      EXPECT_GT(e.Received().size(), 40000u);  // the part was finished
    } else {
      EXPECT_TRUE(e.Received().empty());
      EXPECT_TRUE(e.DnloadBlocks().empty());
    }
  });
  if (download) {
    EXPECT_EQ(attempt.PartsWritten(), 1);
    EXPECT_NE(attempt.Reason().find("1 of 2 parts were written"), std::string::npos) << attempt.Reason();
  } else {
    EXPECT_TRUE(abortAsked);
    EXPECT_EQ(attempt.PartsWritten(), 0);
    EXPECT_NE(attempt.Reason().find("runs its firmware again: 0 of 2 parts were written"), std::string::npos)
        << attempt.Reason();
    EXPECT_LT(seconds, 5.0);  // at once: the way back, no part to wait for
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, WizardStopOverUsb, ::testing::Values("dfuWait", "download"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
