// The end of an entry when the terminal is slow to answer or comes and goes on its own:
// re-checks, its return, forwarded notifications, its id in other letter case, the backup.
#include <gtest/gtest.h>

#include <cstdio>

#include "install/EntryResults.h"
#include "install/InstallBench.h"

namespace install_test {
namespace {

// Runs installations against a simulated terminal and checks how an entry ends when its result
// can't be read back at once. A test opens the bench with a terminal described in JSON, starts a
// package with Install, moves time on with host.Advance, then compares notices, message boxes,
// timers, wait depth and recorded library calls. Message box answers have to be queued before
// Install, because a box can open while it runs. In this first test three reads fail, the
// read-back and two re-checks 30 s apart, and the entry ends without a verdict.
TEST(InstallFlow, TerminalUnreadableThreeTimesEndsUnverified) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"readBack", {{{"unreadable", true}, {"times", 3}}}}}))));
  bench.Install(Package({{}}));
  // The read-back falls at 6200 ms, so after 10 s one read has failed and the entry is still
  // waiting for its first re-check.
  bench.host.Advance(10000);
  EXPECT_EQ(bench.Text(ctl::kNoticeText), Str(166));
  EXPECT_EQ(bench.host.WaitDepth(), 1);
  EXPECT_TRUE(bench.host.HasTimer(ctl::kTimerRecheck));
  // 70 s in total lies past both re-checks, due at 36200 and 66200 ms.
  bench.host.Advance(60000);
  EXPECT_EQ(bench.Text(ctl::kNoticeText), kEntryUnverifiedText);
  EXPECT_EQ(bench.MessageTexts().back(), Str(159));
  // An unverified end doesn't count as success: Cancel is available again, Finish stays hidden, no
  // success message was shown and the result flag stays 0.
  EXPECT_TRUE(bench.Enabled(ctl::kCancel));
  EXPECT_FALSE(bench.Visible(ctl::kFinish));
  EXPECT_EQ(Count(bench.MessageTexts(),
                  NoticeText(texts::NoticeKind::Success, "Cross Zertifikate Version: 1.2.3 puPU")),
            0u);
  EXPECT_EQ(bench.host.WaitDepth(), 0);
  EXPECT_EQ(bench.dlg->m_resultShown, 0);
}

TEST(InstallFlow, TerminalReadableOnTheSecondRecheckSucceedsSixtySecondsLater) {
  InstallBench bench;
  // Two unreadable answers use up the read-back and the 30 s re-check, so the third read gets
  // through.
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"readBack", {{{"unreadable", true}, {"times", 2}}}}}))));
  bench.Install(Package({{}}));
  bench.host.Advance(6300);  // phase 3 at 6200: the first read-back fails
  // Taken 100 ms after the failed read, hence the correction in the expected time below: 6300 -
  // 100 + 60000 = 66200.
  const uint64_t end = bench.clock.NowMs();
  EXPECT_EQ(bench.Text(ctl::kNoticeText), Str(166));
  // 6300 + 59000 = 65300 is still short of the second re-check at 66200; the 2000 ms added next go
  // past it.
  bench.host.Advance(59000);
  EXPECT_EQ(bench.Text(ctl::kNoticeText), Str(166));  // the 30 s re-check failed too
  bench.host.Advance(2000);
  EXPECT_EQ(bench.Events("messagebox").back()["t"].get<uint64_t>(), end - 100 + 60000);
  EXPECT_EQ(bench.MessageTexts().back(),
            NoticeText(texts::NoticeKind::Success, "Cross Zertifikate Version: 1.2.3 puPU"));
  EXPECT_EQ(bench.Text(ctl::kNoticeText),
            std::string(kEntrySucceededText) + "\n\n Firmware Version: V 4.7.1 ");
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
  EXPECT_EQ(bench.host.WaitDepth(), 0);
}

TEST(InstallFlow, ReturningTerminalCompletesTheEntryBeforeARecheck) {
  InstallBench bench;
  // With this timing phase 3 is reported while the terminal is still restarting, so the read-back
  // finds no terminal and the re-check timer is started.
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"timing", {{"manifestAfterRestart", false}}}}))));
  bench.Install(Package({{}}));
  bench.host.Advance(4700);  // phase 3 at 4600; the terminal restarts until 6300
  EXPECT_EQ(bench.dlg->m_installPhase, 3);
  EXPECT_TRUE(bench.host.HasTimer(ctl::kTimerRecheck));
  // 6700 lies past the return at 6300 but well before the first re-check at 34600, so the return
  // itself must have completed the entry.
  bench.host.Advance(2000);
  EXPECT_EQ(bench.dlg->m_resultShown, 1);
  EXPECT_EQ(bench.Text(ctl::kNoticeText),
            std::string(kEntrySucceededText) + "\n\n Firmware Version: V 4.7.1 ");
  EXPECT_EQ(bench.Text(ctl::kRowVersionAfter), "V 4.7.1  + Loader V 1.2.0 ");
  EXPECT_FALSE(bench.host.HasTimer(ctl::kTimerRecheck));
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
  EXPECT_EQ(bench.host.WaitDepth(), 0);
  // Kept to show that neither the late tick nor another 90 s causes a further read.
  const size_t reads = bench.Calls("GetwBCDDeviceFWVersion").size();
  bench.dlg->OnTimer(ctl::kTimerRecheck);  // a re-check arriving late changes nothing
  bench.host.Advance(90000);
  EXPECT_EQ(bench.Calls("GetwBCDDeviceFWVersion").size(), reads);
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
}

TEST(InstallFlow, TerminalBackWhileTheStatusMessageIsOpenEndsTheEntryOnce) {
  InstallBench bench;
  // Three polls at 100 % are followed by the final status -75, which belongs to string 117 (192 -
  // 75).
  const json script = {{{"phase", 1}, {"percent", 100}, {"polls", 3}},
                       {{"phase", 1}, {"percent", 100}, {"status", -75}}};
  const json events = {{{"atMs", 500}, {"action", "unplug"}, {"terminal", "0071000123"}},
                       {{"atMs", 1500}, {"action", "plug"}, {"terminal", "0071000123"}}};
  ASSERT_TRUE(
      bench.Open({{"terminals", {DescribedTerminal({{"statusScript", script}})}}, {"events", events}}));
  bench.host.QueueAnswer({MsgAnswer::Ok, 3000});  // the status message stays open 3 s
  bench.Install(Package({{}}));
  bench.host.Advance(100);
  EXPECT_EQ(bench.MessageTexts().back(), Str(117));
  // The return has already set the result while the box was open. What runs after the box must
  // respect that, or the entry would end twice. The notice names V 4.7.0, where the successful
  // runs read V 4.7.1.
  EXPECT_EQ(bench.dlg->m_resultShown, 1);
  EXPECT_EQ(bench.Text(ctl::kNoticeText), std::string(kEntryFailedText) + "\n\n Firmware Version: V 4.7.0 ");
  // Selection, start, the terminal's return: the read-back after the box reads nothing more.
  EXPECT_EQ(bench.Calls("GetwBCDDeviceFWVersion").size(), 2u);
  EXPECT_FALSE(bench.host.HasTimer(ctl::kTimerRecheck));
  EXPECT_TRUE(bench.Enabled(ctl::kCancel));
  EXPECT_EQ(bench.host.WaitDepth(), 0);
}

TEST(InstallFlow, NotificationsOfOtherVendorsAreNotForwarded) {
  InstallBench bench;
  // On Windows this interface class of USB devices ends the device name; the part just before it
  // is the serial or the instance.
  const std::string usb = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  // A foreign vendor, then an instance with "&" as Windows forms it for a device without a serial,
  // then another serial of the same vendor. Of these three the second alone is forwarded.
  const json events = {
      {{"atMs", 1000}, {"action", "arrival"}, {"name", "\\\\?\\usb#vid_1234&pid_0001#5&1f&0&3" + usb}},
      {{"atMs", 1100}, {"action", "arrival"}, {"name", "\\\\?\\usb#vid_2ab7&pid_0711#5&2e&0&4" + usb}},
      {{"atMs", 1200}, {"action", "arrival"}, {"name", "\\\\?\\usb#vid_2ab7&pid_0710#OTHER" + usb}}};
  ASSERT_TRUE(bench.Open({{"terminals", {DescribedTerminal()}}, {"events", events}}));
  bench.Install(Package({{}}));
  bench.host.Advance(1300);
  const auto forwarded = bench.Calls("ConfigurationChange");
  // The terminal's departure and return in DFU mode, then the serial-less instance.
  ASSERT_EQ(forwarded.size(), 3u);
  // The foreign arrivals leave the selected row and the remembered id as they were.
  EXPECT_EQ(bench.dlg->m_selectedRow, 0);
  EXPECT_EQ(DeviceIdText(bench.dlg->m_deviceId), "0071000123");
}

TEST(InstallFlow, TerminalBackWithItsIdInOtherLetterCase) {
  InstallBench bench;
  // An exact comparison of ab00c123 with AB00C123 would lose the terminal after the first entry,
  // and the second could not start.
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal(
      {{"id", "ab00c123"}, {"idAfterRestart", "AB00C123"}, {"timing", {{"manifestAfterRestart", false}}}}))));
  bench.Install(Package({{"Pretreatment"}, {}}));
  bench.host.Advance(30000);
  // Back from the first entry in upper case: found, completed, the second entry started
  // with the selection dropped and the id searched in the list.
  const auto starts = bench.Calls("RAVDeviceFirmwareUpgrade");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].args["id"], "AB00C123");
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
}

TEST(InstallFlow, BackupPathIsHandedOnAndTheUploadWritesIt) {
  const std::string folder = testing::TempDir();
  const std::string path = folder + "/terminal-backup.bak";
  // A file left by an earlier run could otherwise satisfy the size check without any upload.
  std::remove(path.c_str());
  InstallBench bench;
  // The firmwareSize given here must reappear both in the upload text and as the length of the
  // file.
  ASSERT_TRUE(bench.Open(Sim(DescribedTerminal({{"dfuAttributes", 15}, {"firmwareSize", 100000}}))));
  bench.Install(Package({{}}), path);
  EXPECT_EQ(bench.Text(ctl::kUploadText), "Upload: 0 byte");
  bench.host.Advance(2000);
  EXPECT_EQ(bench.Text(ctl::kNoticeText), Str(163));
  bench.host.Advance(60000);
  const auto starts = bench.Calls("RAVDeviceFirmwareUpgrade");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args["backup"], path);
  EXPECT_EQ(bench.Text(ctl::kUploadText), "Upload: 100000 byte");
  // Seeking to the end makes ftell return the length in bytes; the assertion keeps a null pointer
  // from reaching fseek.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  EXPECT_EQ(std::ftell(file), 100000);
  std::fclose(file);
  std::remove(path.c_str());

  // Without a path the backup argument is null and the dialog shows the download at once. The
  // start is already recorded when Install returns, as no time is advanced here.
  InstallBench without;
  ASSERT_TRUE(without.Open(Sim(DescribedTerminal())));
  without.Install(Package({{}}));
  ASSERT_EQ(without.Calls("RAVDeviceFirmwareUpgrade").size(), 1u);
  EXPECT_TRUE(without.Calls("RAVDeviceFirmwareUpgrade")[0].args["backup"].is_null());
  EXPECT_EQ(without.Text(ctl::kDownloadText), "Download: 0 %");
}

}  // namespace
}  // namespace install_test
