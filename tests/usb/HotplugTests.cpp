// Hot-plug events as the wizard receives them, and what the library does with the
// notifications the wizard hands back during a transfer.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "InProcessBus.h"
#include "UpgradeDriver.h"
#include "device/DeviceNotification.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

// Feeds scripted USB events and bus listings into the hot-plug code and compares the records,
// names and ids that come out. Events enter through a ScriptedMonitor that UsbDeviceEvents owns,
// and leave as device records whose names are read back. Pairs of listings go straight to
// BusChanges, and the parsing and id functions are called directly. The last test starts an
// installation and hands the library notices while it is under way.
constexpr uint16_t kVid = 0x2ab7;

class ScriptedMonitor : public UsbHotplugMonitor {
 public:
  std::vector<UsbHotplugEvent> pending;
  std::deque<std::vector<UsbHotplugEvent>> later;  // what each further look finds, in turn
  int Fd() const override { return 42; }
  std::vector<UsbHotplugEvent> Drain() override {
    std::vector<UsbHotplugEvent> out = std::exchange(pending, {});
    if (out.empty() && !later.empty()) {
      out = std::move(later.front());
      later.pop_front();
    }
    return out;
  }
};

// The record must be readable, as the parse result is dereferenced without a check.
std::string NameOf(const DeviceEvent& e) {
  return ReadInterfaceRecord(e.record.data(), e.record.size())->name;
}

TEST(UsbHotplug, MakerEventsBecomeInterfaceRecords) {
  auto monitor = std::make_unique<ScriptedMonitor>();
  // Taken before the move: ownership passes on, but the object stays at the same address.
  ScriptedMonitor& m = *monitor;
  UsbDeviceEvents events(kVid, std::move(monitor));
  EXPECT_EQ(events.WaitFd(), 42);
  // The second event has another vendor ID and must be dropped, so three events give two records.
  // The third has no serial, so its name carries "port&1-3.2" where the first has SN0000001.
  m.pending = {{true, kVid, 0x0710, "SN0000001", "1-1"},
               {true, 0x046d, 0xc52b, "X", "1-2"},
               {false, kVid, 0x7100, "", "1-3.2"}};
  const std::vector<DeviceEvent> out = events.TakeDueEvents();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, kDbtDeviceArrival);
  EXPECT_EQ(NameOf(out[0]), "\\\\?\\usb#vid_2ab7&pid_0710#SN0000001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  EXPECT_EQ(out[1].type, kDbtDeviceRemoveComplete);
  EXPECT_EQ(NameOf(out[1]), "\\\\?\\usb#vid_2ab7&pid_7100#port&1-3.2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  const auto view = ReadInterfaceRecord(out[1].record.data(), out[1].record.size());
  EXPECT_EQ(view->deviceType, kDbtDevtypDeviceInterface);
  EXPECT_EQ(view->interfaceClass, kGuidUsbDevice);
  EXPECT_TRUE(events.TakeDueEvents().empty());
}

TEST(UsbHotplug, AnArrivalThatLeftAgainIsNotWaitedFor) {
  // Several terminals re-enumerating at once: by the time the events are read, one of them
  // has come and gone again, or it goes while the others are being looked up. Only the
  // arrivals whose device is still there are waited for; every event is handed on, in order.
  auto monitor = std::make_unique<ScriptedMonitor>();
  ScriptedMonitor& m = *monitor;
  std::vector<std::string> asked;
  UsbDeviceEvents events(kVid, std::move(monitor), [&](const UsbHotplugEvent& e) {
    asked.push_back(e.portPath);
    return e.portPath == "1-1";  // the others have left the bus again
  });
  m.pending = {{true, kVid, 0x7100, "SN2", "1-2"},  {true, kVid, 0x7100, "SN1", "1-1"},
               {false, kVid, 0x7100, "SN2", "1-2"}, {true, kVid, 0x0710, "SN2", "1-2"},
               {false, kVid, 0x0710, "SN2", "1-2"}, {true, kVid, 0x7100, "SN3", "1-3"}};
  m.later = {{{false, kVid, 0x7100, "SN3", "1-3"}}};
  const std::vector<DeviceEvent> out = events.TakeDueEvents();
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[2].type, kDbtDeviceRemoveComplete);
  EXPECT_EQ(out[6].type, kDbtDeviceRemoveComplete);  // 1-3's removal, read while waiting
  EXPECT_EQ(asked, (std::vector<std::string>{"1-1", "1-3"}));
}

TEST(UsbHotplug, LooksAtTheBusBecomeEvents) {
  const UsbBusEntry hub{"1-0", 1, 0x1d6b, 0x0002, ""};
  const UsbBusEntry runtime{"1-1", 2, kVid, 0x0710, "SN0000001"};
  const UsbBusEntry dfuMode{"1-1", 3, kVid, 0x7100, "SN0000001"};
  const UsbBusEntry again{"1-1", 4, kVid, 0x0710, "SN0000001"};  // same ids, new device number
  const UsbBusEntry other{"1-2", 5, kVid, 0x0710, ""};
  struct Case {
    const char* what;
    std::vector<UsbBusEntry> before, now;
    std::vector<std::string> events;  // "+" arrival, "-" removal: ids, serial, port
  };
  // Flattens an event to one string so that a mismatch is readable. An empty serial leaves two
  // spaces in a row, as in "+2ab7:0710  1-2".
  auto text = [](const UsbHotplugEvent& e) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", e.vendorId, e.productId);
    return (e.arrival ? "+" : "-") + std::string(ids) + " " + e.serial + " " + e.portPath;
  };
  // Where one port yields two events, the removal comes first, and it carries the ids and serial
  // from the earlier listing. In the last case only the device number differs, 2 against 4, and
  // that alone must count as leaving and coming back.
  const Case cases[] = {
      {"nothing changed", {hub, runtime}, {hub, runtime}, {}},
      {"one came", {hub}, {hub, other}, {"+2ab7:0710  1-2"}},
      {"one left, named by what it was", {hub, runtime, other}, {hub, other}, {"-2ab7:0710 SN0000001 1-1"}},
      {"re-enumerated in DFU mode between two looks",
       {hub, runtime},
       {hub, dfuMode},
       {"-2ab7:0710 SN0000001 1-1", "+2ab7:7100 SN0000001 1-1"}},
      {"left and came back as it was between two looks",
       {runtime},
       {again},
       {"-2ab7:0710 SN0000001 1-1", "+2ab7:0710 SN0000001 1-1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const UsbHotplugEvent& e : BusChanges(c.before, c.now)) got.push_back(text(e));
    EXPECT_EQ(got, c.events) << c.what;
  }
}

TEST(UsbHotplug, InterfaceNamesReadBack) {
  // Prefix, hex digits and GUID are in upper case here, unlike the names the library builds, so
  // parsing must ignore case. The instance comes back without the "#" on either side.
  const auto parts =
      ParseUsbInterfaceName("\\\\?\\USB#VID_2AB7&PID_7100#port&1-1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->vendorId, 0x2ab7);
  EXPECT_EQ(parts->productId, 0x7100);
  EXPECT_EQ(parts->instance, "port&1-1");
  // A name without a product ID is refused, and so is one whose product ID has two digits instead
  // of four.
  EXPECT_FALSE(ParseUsbInterfaceName("\\\\?\\usb#vid_2ab7#x#"));
  EXPECT_FALSE(ParseUsbInterfaceName("\\\\?\\usb#vid_2ab7&pid_12#x#"));
  EXPECT_EQ(ParseUsbVendorIdSetting("vid_2ab7"), 0x2ab7);
  EXPECT_EQ(ParseUsbVendorIdSetting("VID_2AB7"), 0x2ab7);
  // Three digits, the wrong prefix and a digit that is not hexadecimal are each refused.
  EXPECT_FALSE(ParseUsbVendorIdSetting("vid_2ab"));
  EXPECT_FALSE(ParseUsbVendorIdSetting("pid_2ab7"));
  EXPECT_FALSE(ParseUsbVendorIdSetting("vid_2abg"));
}

TEST(UsbHotplug, IdsAndInstancesForTerminalsWithoutSerial) {
  EXPECT_EQ(TerminalId("", "1-2.4"), "P1-2.4");
  // This port path has 16 characters, so with the "P" it would be 17, one over the limit. Plain
  // cutting would drop the last digit and give ports ending in 6.7 and 6.6 the same id, which the
  // inequality below rules out.
  const std::string longId = TerminalId("", "12-1.2.3.4.5.6.7");
  EXPECT_EQ(longId.size(), 16u);
  EXPECT_EQ(longId, TerminalId("", "12-1.2.3.4.5.6.7"));
  EXPECT_NE(longId, TerminalId("", "12-1.2.3.4.5.6.6"));
  // A serial of 19 characters is cut to its first 16.
  EXPECT_EQ(TerminalId("0123456789abcdefXYZ", "1-1"), "0123456789abcdef");
  // The wizard forwards names whose instance part holds "&" even without the device ID.
  EXPECT_NE(TerminalInstance("", "1-1").find('&'), std::string::npos);
  // "#" separates the parts of an interface name, so one inside a serial has to be replaced or the
  // name could not be split again.
  EXPECT_EQ(TerminalInstance("A#B", "1-1"), "A_B");
}

TEST(UsbHotplug, LateRemovalNoticeDoesNotStopATransfer) {
  // The run-time device's removal arrives while the DFU-mode device is being written:
  // the terminal is still there, so the transfer goes on.
  DfuDeviceConfig c;
  c.busyPolls = 1;
  c.pollTimeoutMs = 5;
  auto b = std::make_unique<InProcessBus>();
  b->Plug(c);
  InProcessBus& bus = *b;
  UsbDeviceLibrary lib(kVid, std::move(b), nullptr);
  const auto part = MakePart(Pattern(64 * 1024), kVid, c.runtimeProductId);
  ASSERT_EQ(lib.RAVDeviceFirmwareUpgrade(c.serial.c_str(), 16, part.get(), nullptr), 0u);
  // One record serves both notices in the loop: it is announced as removed and then as arrived, 50
  // times over.
  const std::vector<uint8_t> stale =
      MakeInterfaceRecord(kGuidUsbDevice, UsbInterfaceName(kVid, c.dfuProductId, c.serial));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(lib.ConfigurationChange(kDbtDeviceRemoveComplete, stale.data(), stale.size()), 0u);
    lib.ConfigurationChange(kDbtDeviceArrival, stale.data(), stale.size());
  }
  // Status 0 and all 65536 bytes together show that no notice ended or shortened the transfer.
  EXPECT_EQ(FollowUpgrade(lib).status, 0);
  EXPECT_EQ(bus.Engine().Received().size(), 64u * 1024);
}

}  // namespace
