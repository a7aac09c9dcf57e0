// Listing the terminals on a bus: the names the system keeps for each device are taken from
// there, so that a listing sends nothing to a terminal (it may be in another program's
// download); a device the system keeps no names for is asked itself, as before.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "InProcessBus.h"
#include "device/usb/UsbTerminal.h"

namespace {

constexpr uint16_t kVid = 0x2ab7;

class BusWithKernelStrings : public InProcessBus {
 public:
  std::set<std::string> kept;  // the ports whose strings the system shows
  std::optional<ListedStrings> KernelStrings(const UsbDeviceRef& device) override {
    if (kept.count(device.portPath) == 0) return std::nullopt;
    return ListedStrings{"KVRAX", "VESK 710 \x1B[2Jfrom sysfs", "SYS" + device.portPath, std::nullopt};
  }
};

TEST(Listing, TakesTheNamesTheSystemKeepsAndAsksOnlyTheOtherDevices) {
  struct Case {
    const char* what;
    std::set<std::string> kept;
    std::vector<std::string> products;
    bool asksDevices;
  };
  const Case cases[] = {
      {"both kept", {"1-1", "1-2"}, {"VESK 710  [2Jfrom sysfs", "VESK 710  [2Jfrom sysfs"}, false},
      {"one kept", {"1-2"}, {"VESK 710 M online", "VESK 710  [2Jfrom sysfs"}, true},
      {"none kept", {}, {"VESK 710 M online", "VESK 710 M online"}, true},
  };
  for (const Case& c : cases) {
    BusWithKernelStrings bus;
    DfuDeviceConfig first, second;
    first.product = second.product = "VESK 710 M online";
    second.serial = "SN0000002";
    bus.Plug(first, "1-1");
    bus.Plug(second, "1-2");
    bus.kept = c.kept;
    std::vector<std::string> products;
    for (const UsbTerminal& t : ListTerminals(bus, kVid)) {
      products.push_back(t.product);
      EXPECT_EQ(t.openError, 0) << c.what;
      if (c.kept.count(t.ref.portPath)) {
        EXPECT_EQ(t.serial, "SYS" + t.ref.portPath) << c.what;
      }
    }
    EXPECT_EQ(products, c.products) << c.what;
    EXPECT_EQ(bus.ControlCount() > 0, c.asksDevices) << c.what;
  }
}

}  // namespace
