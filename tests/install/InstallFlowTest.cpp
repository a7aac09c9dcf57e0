// Installations followed from the page transition to the end, against simulated terminals
// in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "install/EntryResults.h"
#include "install/InstallBench.h"
#include "install/ProgressRules.h"
#include "package/PackageTestKit.h"
#include "texts/Notices.h"
#include "texts/StringTable.h"

namespace install_test {
namespace {

// Follows whole installations: a simulated terminal is opened, a package built in memory is handed
// to Install, and virtual time is advanced until the wanted moment. Install runs synchronously as
// far as the start of a part or its refusal, so tests of refusals read their messages at once,
// while transfers, PIN entry and restarts need Advance. Results come from the controls, the
// transcript's message boxes and the recorded library calls; status polls are only counted. Open
// must precede Install, because it creates the dialog and selects the terminal. Each bench has its
// own clock and simulator, so no state passes between tests.
TEST(InstallFlow, ThreePartsRunOneAfterAnotherToTheSuccessNotice) {
  InstallBench bench;
  // The library reports the end while the terminal restarts, so the composed text waits
  // in m_completionText until the terminal is back.
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"timing", {{"manifestAfterRestart", false}}}}))));
  bench.Install(ThreeParts());
  EXPECT_EQ(bench.Text(ctl::kPartCounter), "(1/3)");
  bench.host.Advance(5000);  // first part ended, terminal still away
  EXPECT_EQ(bench.dlg->m_completionText, "Part 1/3 \nwas successful. \nClick \"Next\" to continue.");
  // The counter already names the second part while the waiting text still reports the first: it
  // moves on when an entry ends, not when the terminal is back.
  EXPECT_EQ(bench.Text(ctl::kPartCounter), "(2/3)");
  EXPECT_EQ(bench.Text(ctl::kNoticeText), Str(166));
  // Cancel stays locked in the gap between two parts, although no transfer is running at that
  // moment.
  EXPECT_FALSE(bench.Enabled(ctl::kCancel));

  bench.host.Advance(60000);
  const auto starts = bench.Calls("RAVDeviceFirmwareUpgrade");
  ASSERT_EQ(starts.size(), 3u);  // no click between the parts
  EXPECT_EQ(starts[0].args["entry"], "Pretreatment1.dfu");
  EXPECT_EQ(starts[2].args["entry"], "Firmware3.dfu");
  EXPECT_EQ(bench.Text(ctl::kPartCounter), "(3/3)");
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
  EXPECT_TRUE(bench.Enabled(ctl::kFinish));
  EXPECT_FALSE(bench.Visible(ctl::kCancel));
  EXPECT_EQ(bench.Text(ctl::kHint), Str(99));
  EXPECT_EQ(bench.Text(ctl::kNoticeText),
            std::string(kEntrySucceededText) + "\n\n Firmware Version: V 4.7.1 ");
  // Three-part versions take one byte per number, so 0x040701 reads 4.7.1 and 0x010300 reads
  // 1.3.0. The terminal began at 4.7.0 and 1.2.0, so both values show the installed state.
  EXPECT_EQ(bench.Text(ctl::kRowVersionAfter), "V 4.7.1  + Loader V 1.3.0 ");
  EXPECT_EQ(bench.host.WaitDepth(), 0);
  EXPECT_EQ(bench.dlg->m_installPhase, 255);
}

// Without the late manifestation of the test above, the terminal can be read when the last entry
// ends, and the result comes as a message box. A count of one shows that the first two parts raise
// no such notice.
TEST(InstallFlow, TerminalReadAtTheEndShowsTheSuccessNotice) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal())));
  bench.Install(ThreeParts());
  bench.host.Advance(60000);
  const auto messages = bench.MessageTexts();
  EXPECT_EQ(Count(messages, NoticeText(texts::NoticeKind::Success, "Cross Zertifikate Version: 1.2.3 puPU")),
            1u);
  EXPECT_EQ(bench.Calls("RAVDeviceFirmwareUpgrade").size(), 3u);
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
  EXPECT_EQ(bench.host.WaitDepth(), 0);
  // The terminal's own notifications during the transfers went to the library.
  EXPECT_EQ(bench.sim->ForwardedCount(), 12);
}

// Each start code of the library and where it leaves the wizard.
struct StartCodeCase {
  // Given to the simulator as its answer to the start call, so the message under test comes from
  // the wizard's handling of the code.
  uint32_t code;
  std::string message;  // empty: a notice or a text message checked separately
  int page;             // m_step afterwards
  bool nextEnabled;
};

// A refusal has two outcomes. Either the wizard stays on page 3 with the failure text, Next
// disabled and phase 0, or it goes back to page 0, 1 or 2 with Next enabled and phase 255. Code 5
// lies outside the 0xDF55 range and gets the same message as 0xDF55000E.
TEST(InstallFlow, EveryStartCodeShowsItsMessageAndReturnsWhereTheTableSays) {
  const StartCodeCase cases[] = {
      {0xDF550001, Str(152), 3, false},
      {0xDF550002, Str(153), 3, false},
      {0xDF550003, Str(154), 3, false},
      {0xDF550004, Str(155), 1, true},
      {0xDF550006, Str(143), 0, true},
      {0xDF550007, Str(144), 3, false},
      {0xDF550008, Str(145), 3, false},
      {0xDF550009, Str(146), 2, true},
      {0xDF55000A, Str(147), 0, true},
      {0xDF55000B, Str(148), 3, false},
      {0xDF55000D, Str(150), 3, false},
      {0xDF55000E, Str(151), 3, false},
      {0x00000005, Str(151), 3, false},
      {0xDF550017, "Bad catalog version", 3, false},
      {0xDF550018, "Unexpected firmware format", 3, false},
      {0xDF550005, NoticeText(texts::NoticeKind::ProductMismatch), 3, false},
      {0xDF55000C, NoticeText(texts::NoticeKind::VersionMismatch), 3, false},
  };
  for (const StartCodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    InstallBench bench;
    // The terminal can upload, so a return to the backup page waits there.
    ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"startCodes", {c.code}}, {"dfuAttributes", 15}}))));
    // The inner braces make one part with the defaults of BenchPart: a firmware entry 4.7.1 for
    // device 12345, which fits the described terminal.
    bench.Install(Package({{}}));
    const auto messages = bench.MessageTexts();
    // Stops the case here on a wrong count, since the next check reads the last element.
    ASSERT_EQ(messages.size(), 3u);  // welcome, preparation, the code's
    EXPECT_EQ(messages.back(), c.message);
    EXPECT_EQ(bench.dlg->m_step, c.page);
    EXPECT_EQ(bench.Enabled(ctl::kNext), c.nextEnabled);
    EXPECT_TRUE(bench.Enabled(ctl::kCancel));
    EXPECT_EQ(bench.dlg->m_installPhase, c.page == 3 ? 0 : 255);
    // Each refusal must undo the wait and the wait cursor, whichever page it leads to.
    EXPECT_EQ(bench.host.WaitDepth(), 0);
    EXPECT_EQ(bench.dlg->m_waitCursor, 0);
    if (c.page == 3) {
      EXPECT_EQ(bench.Text(ctl::kNoticeText), kEntryFailedText);
      EXPECT_EQ(bench.Text(ctl::kHint), Str(100));
    }
    // A further second of virtual time shows that the refused part is not started again by itself.
    bench.host.Advance(1000);
    EXPECT_TRUE(bench.Calls("RAVDeviceFirmwareUpgrade").size() == 1);
  }
}

// The same code gives string 148 in the table above; in DFU mode it gives 137. The description
// says DFU in place of RTM and lists the loader version before the firmware.
TEST(InstallFlow, LoaderVersionCodeInDfuModeAsksForStationaryMode) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal(
      {{"description", "VESK 710 M online KVRAX DFU V 1.2.0 V.4.7.0"}, {"startCodes", {"0xDF55000B"}}}))));
  // Checked before Install, because without DFU mode the test would follow the ordinary path of
  // this code.
  ASSERT_EQ(bench.dlg->m_dfuMode, 1);
  bench.Install(Package({{}}));
  EXPECT_EQ(bench.MessageTexts().back(), Str(137));
  EXPECT_EQ(bench.Text(ctl::kHint), Str(100));
  EXPECT_TRUE(bench.Visible(ctl::kHint));
}

TEST(InstallFlow, ContinuationAtTheFirmwareEntryShowsNothingAndStartsIt) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal())));
  // The terminal's loader 1.2.0 is listed: pretreatment and bootloader are not needed.
  bench.Install(
      Package({{"Pretreatment", 0x040701, 0}, {"Bootloader", 0x040701, 0x010300}, {"Firmware"}}, {"1.2.0"}));
  // Just the welcome and the preparation: skipping two entries adds no message.
  EXPECT_EQ(bench.MessageTexts().size(), 2u);
  const auto starts = bench.Calls("RAVDeviceFirmwareUpgrade");
  ASSERT_EQ(starts.size(), 1u);
  // Entry names carry their position in the package, so the 3 proves that the cursor passed both
  // skipped entries.
  EXPECT_EQ(starts[0].args["entry"], "Firmware3.dfu");
  // After the skip the total counts only what is left, and the text has no brackets, unlike the
  // (1/3) form set by the bench.
  EXPECT_EQ(bench.Text(ctl::kPartCounter), "1/1");
  EXPECT_EQ(bench.host.WaitDepth(), 1);  // shown once, although the sequence ran twice
  bench.host.Advance(60000);
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
  EXPECT_EQ(bench.host.WaitDepth(), 0);
}

// The default descriptor begins with "Cross cert list"; this one does not. The wizard itself turns
// the part down, so the library never sees a start call.
TEST(InstallFlow, OnlyCrossCertificateListsAreInstalled) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal())));
  BenchPart part;
  part.descriptor = "Firmware V4.7.1";
  bench.Install(Package({part}));
  EXPECT_EQ(bench.MessageTexts().back(), NoticeText(texts::NoticeKind::ProductMismatch));
  EXPECT_TRUE(bench.Calls("RAVDeviceFirmwareUpgrade").empty());
}

// Here the wizard lets the part through and the simulated library refuses it. The strings match
// the start code table: 150 belongs to 0xDF55000D, and 155 to 0xDF550004, which also returns to
// page 1.
TEST(InstallFlow, TheLibraryRefusesAPartWithABadCrcOrAnotherVendor) {
  {
    InstallBench bench;
    ASSERT_TRUE(bench.Open(Sim(DescribedTerminal())));
    // The part is complete once Package returns, so a byte changed afterwards no longer agrees
    // with the checksum in the file.
    auto package = Package({{}});
    package->entries->entry->data[100] ^= 0x55;
    bench.Install(std::move(package));
    EXPECT_EQ(bench.MessageTexts().back(), Str(150));
  }
  {
    InstallBench bench;
    ASSERT_TRUE(bench.Open(Sim(DescribedTerminal())));
    BenchPart part;
    part.idVendor = 0x1234;
    bench.Install(Package({part}));
    EXPECT_EQ(bench.MessageTexts().back(), Str(155));
    EXPECT_EQ(bench.dlg->m_step, 1);
  }
}

// The selection reads 0x0312, which is valid; the second reading gives 0x0A12, where A is no
// decimal digit. The installation then stops with two messages, the specific one first, and no
// start call is made.
TEST(InstallFlow, BcdTerminalWithAnInvalidFirmwareWordIsUnreadable) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open(Sim({{"id", "Q1"},
                              {"description", "VESK 710 queried"},
                              {"fw", "0x0312"},
                              {"loader", 0},
                              {"versionAnswers", json::array({json::object(), {{"fw", "0x0A12"}}})}})));
  bench.Install(Package({{}}));
  const auto messages = bench.MessageTexts();
  // Guards the index below: with fewer than two messages the unsigned subtraction would wrap
  // around.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], Str(159));
  EXPECT_EQ(messages.back(), Str(151));
  EXPECT_TRUE(bench.Calls("RAVDeviceFirmwareUpgrade").empty());
}

// Final statuses reported by the library at the end of the entry.
TEST(InstallFlow, FinalStatusesShowTheirStringOrTheConfigurationNotice) {
  const std::pair<int32_t, std::string> cases[] = {
      {-75, Str(117)},
      {-74, Str(118)},
      {5, NoticeText(texts::NoticeKind::ConfigNotStarted)},
      {-91, NoticeText(texts::NoticeKind::ConfigNotStarted)},
      // A DFU status the terminal's table does not know (the simulator keeps no byte).
      {kStatusUnknownTerminalError, "The terminal reported an unknown error."},
  };
  for (const auto& [status, message] : cases) {
    SCOPED_TRACE(status);
    InstallBench bench;
    // Three polls at 40 percent come first, so the status arrives in the middle of a running
    // transfer.
    const json script = {{{"phase", 1}, {"percent", 40}, {"polls", 3}},
                         {{"phase", 1}, {"percent", 40}, {"status", status}}};
    ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"statusScript", script}}))));
    bench.Install(Package({{}}));
    bench.host.Advance(1000);
    const auto messages = bench.MessageTexts();
    // Exactly one: polls after the final status must not raise the message again.
    EXPECT_EQ(Count(messages, message), 1u);
    EXPECT_EQ(bench.dlg->m_installStatus, status);
    // The terminal is readable: the failure text with its version, only Cancel.
    EXPECT_EQ(bench.Text(ctl::kNoticeText),
              std::string(kEntryFailedText) + "\n\n Firmware Version: V 4.7.0 ");
    EXPECT_TRUE(bench.Visible(ctl::kCancel));
    EXPECT_TRUE(bench.Enabled(ctl::kCancel));
    EXPECT_FALSE(bench.Visible(ctl::kFinish));
    EXPECT_FALSE(bench.Visible(ctl::kNext));
    EXPECT_EQ(bench.host.WaitDepth(), 0);
    // Both timers have to stop with the entry; a status timer left running would go on polling a
    // finished transfer.
    EXPECT_FALSE(bench.host.HasTimer(ctl::kTimerStatus));
    EXPECT_FALSE(bench.host.HasTimer(ctl::kTimerSpin));
  }
}

// The three statuses last 900 ms together, so 2000 ms covers them. Statuses 128 and 129 put their
// own sentence before the prompt, and status 0 leaves the prompt alone. The host's text history is
// needed because each notice overwrites the one before.
TEST(InstallFlow, PinNoticesAreComposedOncePerStatus) {
  InstallBench bench;
  const json pin = {
      {{"status", 128}, {"ms", 300}}, {{"status", 129}, {"ms", 300}}, {{"status", 0}, {"ms", 300}}};
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"pin", pin}}))));
  bench.Install(Package({{}}));
  bench.host.Advance(2000);
  const auto texts = bench.host.Texts(ctl::kNoticeText);
  const std::string prompt = Str(184);
  EXPECT_EQ(Count(texts, Str(185) + prompt), 1u);
  EXPECT_EQ(Count(texts, Str(186) + prompt), 1u);
  EXPECT_EQ(Count(texts, prompt), 1u);
  // A missing text would give the end position and could still pass as later than another; the
  // counts above rule that out.
  const auto at = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) - texts.begin();
  };
  EXPECT_LT(at(Str(185) + prompt), at(Str(186) + prompt));
  EXPECT_LT(at(Str(186) + prompt), at(prompt));
}

// The script reports 50 percent for two polls and then holds 100. The third poll is therefore the
// first at 100, and the estimate appears 26 polls later, at poll 29.
TEST(InstallFlow, HeldHundredPercentShowsTheManifestationEstimateOnThe26thEvent) {
  InstallBench bench;
  const json script = {{{"phase", 1}, {"percent", 50}, {"polls", 2}}, {{"phase", 1}, {"percent", 100}}};
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"statusScript", script}}))));
  bench.Install(Package({{}}));
  bench.host.Advance(20000);
  const auto& history = bench.host.history[ctl::kDownloadText];
  size_t first100 = 0, firstManifest = 0;
  // Each history entry pairs a text with the number of polls made when it was set, so the delays
  // are measured in polls and not in milliseconds.
  for (const auto& [text, polls] : history) {
    if (text == "Download: 100 %" && first100 == 0) first100 = polls;
    if (text.rfind("Manifestation: ", 0) == 0 && firstManifest == 0) {
      firstManifest = polls;
      EXPECT_EQ(text, "Manifestation: 1 %");
    }
    // The estimate must stay below 100 for the whole run, because the library has not reported an
    // end.
    EXPECT_NE(text, "Manifestation: 100 %");
  }
  EXPECT_EQ(first100, 3u);
  EXPECT_EQ(firstManifest, first100 + 26);
  EXPECT_EQ(
      bench.Text(ctl::kDownloadText),
      FormatNumbers("Manifestation: %d %%", ManifestationPercent(double(bench.statusPolls - first100 - 1))));
  // Repeated percentages change the text once.
  EXPECT_EQ(Count(bench.host.Texts(ctl::kDownloadText), "Download: 50 %"), 1u);
}

// Runs the demo data file instead of a terminal built in the test, so a change to that file can
// break this test.
TEST(InstallFlow, DemoTerminalTakesTheThreePartPackageInAFewSecondsEach) {
  std::ifstream in(std::string(ZOZI_SOURCE_DIR) + "/data/demo/terminals.json");
  // With exceptions switched off, a missing or malformed file yields a discarded value, and the
  // next check reports it.
  const json demo = json::parse(in, nullptr, false);
  ASSERT_FALSE(demo.is_discarded());
  InstallBench bench;
  // The file already has the outer form that Sim adds for a single terminal, so it is passed
  // unwrapped.
  ASSERT_TRUE(bench.Open(demo));
  ASSERT_EQ(bench.dlg->m_threePart, 1);
  bench.Install(ThreeParts());
  bench.host.Advance(60000);
  EXPECT_EQ(bench.Calls("RAVDeviceFirmwareUpgrade").size(), 3u);
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
  const json notice = bench.Events("messagebox").back();
  EXPECT_EQ(notice["text"], NoticeText(texts::NoticeKind::Success, "Cross Zertifikate Version: 1.2.3 puPU"));
  // The time stamp is virtual and in milliseconds. The limits apply to the sum, 15 to 30 seconds
  // for three parts, so they hold the average of a part between 5 and 10 seconds and not each part
  // by itself.
  const uint64_t seconds = notice["t"].get<uint64_t>() / 1000;
  EXPECT_GE(seconds, 3u * 5);
  EXPECT_LE(seconds, 3u * 10);
}

// A window whose history cannot record asks before the first part; the answer given by
// Enter (Cancel) writes nothing to the terminal, OK installs without a record.
TEST(InstallFlow, AHistoryThatCannotRecordIsAQuestionBeforeTheFirstPart) {
  for (const MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::Ok}) {
    SCOPED_TRACE(answer == MsgAnswer::Ok ? "ok" : "cancel");
    pkg_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "history.db");  // a folder in its place
    WizardSettings settings;
    settings.historyFile = (dir.path() / "history.db").string();
    settings.historyVia = "window";
    InstallBench bench;
    ASSERT_TRUE(bench.Open(Sim(DescribedTerminal()), settings));
    bench.host.QueueAnswer({answer});  // the welcome and preparation boxes are behind it
    bench.Install(Package({{}}));
    bench.host.Advance(60000);
    const std::vector<json> boxes = bench.Events("messagebox");
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].value("icon", ""), "question");
    EXPECT_NE(boxes[2].value("text", "").find("cannot be written"), std::string::npos) << boxes[2].dump();
    EXPECT_EQ(bench.Calls("RAVDeviceFirmwareUpgrade").size(), answer == MsgAnswer::Ok ? 1u : 0u);
    if (answer == MsgAnswer::Cancel) {
      EXPECT_EQ(bench.dlg->m_step, 0);
      EXPECT_TRUE(bench.Enabled(ctl::kNext));
    }
  }
}

}  // namespace
}  // namespace install_test
