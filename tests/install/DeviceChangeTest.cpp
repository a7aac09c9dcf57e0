// Terminals coming and going outside the course of an installation: list rebuilds, the
// judgement of a BCD terminal that comes back, and records that are not for the wizard.
#include <gtest/gtest.h>

#include "device/DeviceNotification.h"
#include "install/EntryResults.h"
#include "install/InstallBench.h"
#include "texts/StringTable.h"

namespace install_test {
namespace {

// Covers how the wizard reacts when a terminal is plugged, returns or is removed. Each test opens
// its own bench, puts the wizard in the wanted state and feeds it a device record, either through
// the host or straight into OnDeviceChange. The outcome is read from the controls, the wizard's
// fields and the recorded library calls. WaitForReturn writes into the dialog that Open creates,
// so it has to run after Open.
const std::string kUsbClass = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// The interface class is fixed here, so the tests vary only the event type and the name.
DeviceEvent Event(uint32_t type, const std::string& name) {
  return DeviceEvent{type, MakeInterfaceRecord(kGuidUsbDevice, name)};
}

// The description carries no version numbers, unlike that of DescribedTerminal, so the versions
// come from GetwBCDDeviceFWVersion. Keys in extra replace whole top-level values; nothing is
// merged inside them.
json QueriedTerminal(json extra = json::object()) {
  json t = {{"id", "Q0000001"}, {"description", "VESK 710 queried"}, {"fw", "3.12"}, {"loader", "1.05"}};
  t.update(extra);
  return t;
}

// The wizard waiting for the terminal after an entry whose end could not be read yet.
void WaitForReturn(ZOZIUpgradeDlg& dlg, uint16_t fileFw, uint16_t expectedLoader, int loaderOnly) {
  dlg.m_installPhase = 3;
  dlg.m_downloadComplete = 1;
  dlg.m_resultShown = 0;
  dlg.m_fileFwVersion = fileFw;
  dlg.m_expectedFwVersion = fileFw;
  dlg.m_expectedLoaderVersion = expectedLoader;
  dlg.m_loaderOnly = loaderOnly;
  // Success is preset, so a return judged as failed has to replace this text, not merely add a
  // version to it.
  dlg.m_completionText = kEntrySucceededText;
  dlg.BeginWait();
}

// The second terminal exists from the start but is detached until 100 ms, so the bench selects the
// only listed row. Advancing to 200 ms passes the plug event.
TEST(DeviceChange, PluggedTerminalRebuildsTheListAndDropsTheSelection) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open({{"terminals", {DescribedTerminal(), QueriedTerminal({{"attached", false}})}},
                          {"events", {{{"atMs", 100}, {"action", "plug"}, {"terminal", "Q0000001"}}}}}));
  EXPECT_EQ(bench.dlg->m_selectedRow, 1);
  bench.host.Advance(200);
  EXPECT_EQ(bench.host.ListRowCount(), 2);
  EXPECT_EQ(bench.host.ListSelectedRow(), -1);
  // The wizard counts rows from 1 with 0 for no selection, while the host counts from 0 with -1
  // for none. The first row was therefore 1 here and 0 in the host.
  EXPECT_EQ(bench.dlg->m_selectedRow, 0);
  EXPECT_EQ(DeviceIdText(bench.dlg->m_deviceId), "0071000123");  // kept for the search at the start
  // The record of calls begins in Open, so this covers both the selection of the described
  // terminal and the rebuild.
  EXPECT_TRUE(bench.Calls("GetwBCDDeviceFWVersion").empty());
}

// The expected words hold two decimal digits per byte, so 0x0320 stands for 3.20. An expected
// value of 0 marks the side that the case does not judge by a target.
struct ReturnCase {
  const char* what;
  const char* fwBack;
  const char* loaderBack;
  uint16_t fileFw;
  uint16_t expectedLoader;
  int loaderOnly;
  bool failed;
  // Compared character by character: the loader-only rows have two spaces before the plus sign,
  // the others one.
  const char* row6;
};

// With a firmware target, only the exact version passes: against 3.20 both 3.19 and 4.00 fail. In
// loader-only mode the firmware must still be the 3.12 read at selection, and the loader must
// reach its target, so 1.05 fails against 1.06.
TEST(DeviceChange, BcdTerminalBackIsJudgedAgainstTheEntry) {
  const ReturnCase cases[] = {
      {"firmware at the target", "3.20", "1.05", 0x0320, 0, 0, false, "V3.20 + Loader V1.05 "},
      {"firmware above the target", "4.00", "1.05", 0x0320, 0, 0, true, "V4.00 + Loader V1.05 "},
      {"firmware below the target", "3.19", "1.05", 0x0320, 0, 0, true, "V3.19 + Loader V1.05 "},
      {"loader-only, firmware kept", "3.12", "1.06", 0, 0x0106, 1, false, "V3.12  + Loader V1.06 "},
      {"loader-only, firmware changed", "3.13", "1.06", 0, 0x0106, 1, true, "V3.13  + Loader V1.06 "},
      {"loader-only, loader too old", "3.12", "1.05", 0, 0x0106, 1, true, "V3.12  + Loader V1.05 "},
  };
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.what);
    InstallBench bench;
    // The first answer serves the selection, the second the terminal's return.
    const json answers = json::array({json::object(), {{"fw", c.fwBack}, {"loader", c.loaderBack}}});
    ASSERT_TRUE(bench.Open({{"terminals", {QueriedTerminal({{"versionAnswers", answers}})}}}));
    WaitForReturn(*bench.dlg, c.fileFw, c.expectedLoader, c.loaderOnly);
    bench.host.DeliverDeviceEvent(
        Event(kDbtDeviceArrival, "\\\\?\\usb#vid_2ab7&pid_0710#Q0000001" + kUsbClass));
    // The notice names just the version the entry was about, the loader in loader-only mode and
    // the firmware otherwise.
    const std::string version = c.loaderOnly ? std::string("\n\n Loader Version: V") + c.loaderBack + " "
                                             : std::string("\n\n Firmware Version: V") + c.fwBack + " ";
    EXPECT_EQ(bench.Text(ctl::kNoticeText), (c.failed ? kEntryFailedText : kEntrySucceededText) + version);
    EXPECT_EQ(bench.Text(ctl::kRowVersionAfter), c.row6);
    EXPECT_EQ(bench.Visible(ctl::kFinish), !c.failed);
    EXPECT_EQ(bench.Text(ctl::kHint), texts::LoadString(c.failed ? 192 : 99));
    EXPECT_EQ(bench.dlg->m_resultShown, 1);
    // Both verdicts end the entry: a failed one also moves to phase 255 and releases the wait
    // begun in WaitForReturn.
    EXPECT_EQ(bench.dlg->m_installPhase, 255);
    EXPECT_EQ(bench.host.WaitDepth(), 0);
  }
}

// The second reading gives an error code, no answer, or 0x0A20, whose digit A is not decimal. None
// of them may count as a verdict, neither success nor failure.
TEST(DeviceChange, UnreadableOrInvalidReturnLeavesItToTheRecheck) {
  const json answers[] = {
      json::array({json::object(), {{"result", "0xDF550003"}}}),
      json::array({json::object(), {{"unreadable", true}}}),
      json::array({json::object(), {{"fw", "0x0A20"}}}),
  };
  for (const json& a : answers) {
    InstallBench bench;
    ASSERT_TRUE(bench.Open({{"terminals", {QueriedTerminal({{"versionAnswers", a}})}}}));
    WaitForReturn(*bench.dlg, 0x0320, 0, 0);
    // WaitForReturn starts no timer, so one is set by hand. The clock is not advanced afterwards,
    // so only the arrival could remove it.
    bench.dlg->m_recheckTimer = bench.host.SetTimer(ctl::kTimerRecheck, 30000);
    bench.host.DeliverDeviceEvent(
        Event(kDbtDeviceArrival, "\\\\?\\usb#vid_2ab7&pid_0710#Q0000001" + kUsbClass));
    EXPECT_EQ(bench.dlg->m_resultShown, 0) << a.dump();
    EXPECT_TRUE(bench.host.HasTimer(ctl::kTimerRecheck));
    // The wait must stay open as well, because the result is still undecided.
    EXPECT_EQ(bench.host.WaitDepth(), 1);
  }
}

TEST(DeviceChange, AfterTheRechecksGaveUpOnlyAnArrivalIsRead) {
  InstallBench bench;
  const json answers = json::array({json::object(), {{"fw", "3.20"}}});
  ASSERT_TRUE(bench.Open({{"terminals", {QueriedTerminal({{"versionAnswers", answers}})}}}));
  WaitForReturn(*bench.dlg, 0x0320, 0, 0);
  // Has to follow WaitForReturn, which sets the phase to 3.
  bench.dlg->m_installPhase = 255;  // as ReportUnverifiedResult leaves it
  const size_t before = bench.Calls("GetwBCDDeviceFWVersion").size();
  bench.host.DeliverDeviceEvent(
      Event(kDbtDeviceRemoveComplete, "\\\\?\\usb#vid_2ab7&pid_0710#Q0000001" + kUsbClass));
  // A removal must not query the terminal; here it would also use up the 3.20 answer meant for the
  // arrival.
  EXPECT_EQ(bench.Calls("GetwBCDDeviceFWVersion").size(), before);
  EXPECT_EQ(bench.Calls("ListVESKDevices").size(), 4u);  // rebuilt: sizes and fill, twice in all
  bench.host.DeliverDeviceEvent(
      Event(kDbtDeviceArrival, "\\\\?\\usb#vid_2ab7&pid_0710#Q0000001" + kUsbClass));
  EXPECT_EQ(bench.Calls("GetwBCDDeviceFWVersion").size(), before + 1);
  // The late reading of 3.20 meets the 0x0320 target, so a result is still shown after phase 255.
  EXPECT_EQ(bench.dlg->m_resultShown, 1);
  EXPECT_TRUE(bench.Visible(ctl::kFinish));
}

TEST(DeviceChange, RecordsThatAreNotInterfaceNotificationsAreIgnored) {
  InstallBench bench;
  ASSERT_TRUE(bench.Open({{"terminals", {DescribedTerminal()}}}));
  bench.dlg->m_installPhase = 0;
  const std::string name = "\\\\?\\usb#vid_2ab7&pid_0710#0071000123" + kUsbClass;
  // Another device type, a record cut before its name, a size field that does not cover the name.
  std::vector<uint8_t> otherType = MakeInterfaceRecord(kGuidUsbDevice, name, 3);
  std::vector<uint8_t> cut = MakeInterfaceRecord(kGuidUsbDevice, name);
  std::vector<uint8_t> lying = cut;
  // The size field is the first four bytes, low byte first, so it now claims 10 bytes. The length
  // passed to OnDeviceChange stays true, which leaves the field as the only fault.
  lying[0] = 10;
  lying[1] = lying[2] = lying[3] = 0;
  EXPECT_EQ(bench.dlg->OnDeviceChange(kDbtDeviceArrival, otherType.data(), otherType.size()), 1);
  EXPECT_EQ(bench.dlg->m_selectedRow, 1);  // not even the selection is dropped
  // The 20 bytes end inside the class GUID, which follows three four-byte fields and runs to byte
  // 28.
  EXPECT_EQ(bench.dlg->OnDeviceChange(kDbtDeviceArrival, cut.data(), 20), 1);
  EXPECT_EQ(bench.dlg->OnDeviceChange(kDbtDeviceArrival, lying.data(), lying.size()), 1);
  EXPECT_EQ(bench.dlg->OnDeviceChange(kDbtDeviceArrival, nullptr, 0), 1);
  // The return value is 1 for ignored and accepted records alike, so the absence of this library
  // call is what shows that they were dropped.
  EXPECT_TRUE(bench.Calls("ConfigurationChange").empty());
  // The same buffer at its full length is accepted, which proves that the shortened length caused
  // the earlier refusal.
  EXPECT_EQ(bench.dlg->OnDeviceChange(kDbtDeviceArrival, cut.data(), cut.size()), 1);
  EXPECT_EQ(bench.Calls("ConfigurationChange").size(), 1u);
  EXPECT_EQ(DeviceIdText(bench.dlg->m_deviceId), "0071000123");
}

}  // namespace
}  // namespace install_test
