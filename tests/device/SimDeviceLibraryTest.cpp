// The simulated terminals: listing, versions, attributes and bus events in clock time.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "device/DeviceNotification.h"
#include "device/sim/SimDeviceLibrary.h"
#include "scenario/VirtualClock.h"

namespace {

using namespace sim_test;

// JSON has no \x escape, so the parsed info text holds a backslash, x, D and 7, which the library
// turns into the single byte 0xD7. "F" and sixteen digits fill positions 0 to 16, so that byte
// lands at 17. A1B2 starts off the bus, and its plug event names it as a1b2, so events must find
// terminals in either letter case.
const json kTwoTerminals = json::parse(R"({
  "terminals": [
    {"id": "0071000123", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0",
     "fw": "4.7.0", "loader": "1.2.0", "dfuAttributes": 3},
    {"id": "A1B2", "description": "VESK 720 queried", "fw": "3.12", "loader": "0x0105", "model": 721,
     "info": "F1234567890123456\\xD7tail", "dfuAttributes": 1, "attached": false}
  ],
  "events": [{"atMs": 1000, "action": "plug", "terminal": "a1b2"},
             {"atMs": 2000, "action": "arrival", "name": "\\\\?\\usb#vid_1234&pid_0001#X#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"}]
})");

TEST(SimDeviceLibrary, ListsAttachedTerminalsAndPlugsOthersInAtTheirTime) {
  VirtualClock clock;
  auto library = Make(kTwoTerminals, clock);
  Listing first = List(*library);
  EXPECT_EQ(first.ids, std::vector<std::string>{"0071000123"});
  // The library holds events back until the clock reaches them, and this reports the earliest one
  // still waiting: the plug at 1000 ms, ahead of the raw arrival at 2000.
  EXPECT_EQ(library->Events().NextDueMs(), 1000u);

  clock.Set(1000);
  const std::vector<DeviceEvent> events = library->Events().TakeDueEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, kDbtDeviceArrival);
  const auto record = ReadInterfaceRecord(events[0].record.data(), events[0].record.size());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->interfaceClass, kGuidUsbDevice);
  // The product id is 0710 although the JSON gives model 721, so the bus name does not follow the
  // model field. The id appears as the terminal's description spells it, not as the event does.
  EXPECT_EQ(record->name, UsbInterfaceName(0x2AB7, 0x0710, "A1B2"));
  EXPECT_EQ(List(*library).ids, (std::vector<std::string>{"0071000123", "A1B2"}));

  // The clock may jump past an event: at 2500 the arrival of 2000 is still delivered, and the plug
  // taken earlier does not come again.
  clock.Set(2500);
  const auto raw = library->Events().TakeDueEvents();
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_NE(ReadInterfaceRecord(raw[0].record.data(), raw[0].record.size())->name.find("vid_1234"),
            std::string::npos);
  EXPECT_FALSE(library->Events().NextDueMs());
}

TEST(SimDeviceLibrary, ReportsVersionsInBothSchemesWithDeviceInformation) {
  VirtualClock clock;
  auto library = Make(kTwoTerminals, clock);
  // A1B2 joins the bus with its plug event, so the clock is moved and the event taken before its
  // versions are read.
  clock.Set(1000);
  library->Events().TakeDueEvents();
  uint32_t fw = 0, loader = 0, model = 0, attributes = 0;
  uint16_t word = 1;
  std::array<uint8_t, 130> info{};
  ASSERT_EQ(library->GetwBCDDeviceFWVersion("0071000123", 16, &fw, &loader, &model, &word, info.data()), 0u);
  // A three-part version becomes one byte per part under a leading 01, so 4.7.0 reads 0x01040700.
  // The two-part 3.12 below becomes 0x0312, and the string 0x0105 is taken as that number.
  EXPECT_EQ(fw, 0x01040700u);
  EXPECT_EQ(loader, 0x01010200u);
  EXPECT_EQ(model, 710u);
  // Device ids are matched without regard to letter case.
  ASSERT_EQ(library->GetwBCDDeviceFWVersion("a1b2", 16, &fw, &loader, &model, &word, info.data()), 0u);
  EXPECT_EQ(fw, 0x0312u);
  EXPECT_EQ(loader, 0x0105u);
  EXPECT_EQ(model, 721u);
  EXPECT_EQ(info[0], 'F');
  EXPECT_EQ(info[16], '6');
  EXPECT_EQ(info[17], 0xD7);
  EXPECT_EQ(info[18], 't');
  EXPECT_EQ(library->GetDFUAttributes("A1B2", 16, &attributes), 0u);
  EXPECT_EQ(attributes, 1u);
  EXPECT_EQ(library->GetwBCDDeviceFWVersion("nobody", 16, &fw, &loader, &model, &word, info.data()),
            UPG_ERR_NO_DEVICE);
}

// listMoreData makes the first two list calls fail before the third succeeds. Each version read
// uses up one scripted answer, with "times" repeating it, and once the script is used up the
// terminal's own fw and loader are reported again.
TEST(SimDeviceLibrary, ScriptedListAndVersionAnswersAreTakenInOrder) {
  VirtualClock clock;
  auto library = Make(json::parse(R"({"listMoreData": 2, "terminals": [
      {"id": "T1", "fw": "0x0312", "loader": 0,
       "versionAnswers": [{"result": "0xDF550003"}, {"unreadable": true, "times": 2}, {"fw": "0x0A00"}]}]})"),
                      clock);
  EXPECT_EQ(List(*library).result, kErrorMoreData);
  EXPECT_EQ(List(*library).result, kErrorMoreData);
  EXPECT_EQ(List(*library).ids, std::vector<std::string>{"T1"});

  uint32_t fw = 0, loader = 0, model = 0;
  uint16_t word = 0;
  std::array<uint8_t, 130> info{};
  auto read = [&] {
    return library->GetwBCDDeviceFWVersion("T1", 16, &fw, &loader, &model, &word, info.data());
  };
  EXPECT_EQ(read(), 0xDF550003u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(read(), 0u);
    // An unreadable answer still returns 0, so a caller has to look for all ones in the versions
    // as well as at the result.
    EXPECT_EQ(fw, 0xFFFFFFFFu);
    EXPECT_EQ(loader, 0xFFFFFFFFu);
  }
  EXPECT_EQ(read(), 0u);
  EXPECT_EQ(fw, 0x0A00u);
  EXPECT_EQ(read(), 0u);
  EXPECT_EQ(fw, 0x0312u);
  EXPECT_EQ(loader, 0u);
}

TEST(SimDeviceLibrary, RefusesMalformedDescriptions) {
  VirtualClock clock;
  // Each text parses as JSON, so the refusal has to come from the library: a missing id, a version
  // part of 300 that does not fit a byte, a vendor id above 65535, an event for an undescribed
  // terminal, an unknown action, and an object in place of an array.
  const char* bad[] = {
      R"({"terminals": [{"description": "no id"}]})",
      R"({"terminals": [{"id": "T", "fw": "1.2.300"}]})",
      R"({"terminals": [{"id": "T", "vendorId": 70000}]})",
      R"({"terminals": [{"id": "T"}], "events": [{"atMs": 5, "action": "plug", "terminal": "U"}]})",
      R"({"terminals": [{"id": "T"}], "events": [{"atMs": 5, "action": "jump", "terminal": "T"}]})",
      R"({"terminals": {"id": "T"}})",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(CreateSimDeviceLibrary(json::parse(text), clock, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
