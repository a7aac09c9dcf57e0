// A terminal running its DFU loader, as the library describes it: the product text names
// the mode and, where the loader tells them, the versions with the loader first; the
// version call answers with the loader's model and device information. And which
// terminal on the bus is "the same one" after it switched modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InProcessBus.h"
#include "device/TerminalIdentity.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

constexpr uint16_t kVid = 0x2ab7;
const std::string kInfo = std::string("FVESK710MKVRAX000") + '\xD7' + std::string(50, '0') + "12345";

struct DfuCase {
  const char* name;
  std::string dfuProduct;
  std::string firmware3, loader3;
  bool vendorStrings;
  // What the library lists and answers.
  std::string description;
  uint32_t fw, loader, model;
  bool info;  // the device information comes through
};

const DfuCase kDfuCases[] = {
    // The loader states its versions in the vendor string: the text gets them, loader first.
    {"VersionsFromTheVendorString", "VESK 710 M online DFU", "4.7.0", "1.2.0", true,
     "KVRAX VESK 710 M online DFU V 1.2.0 V.4.7.0", 0x01040700, 0x01010200, 710, true},
    // The product text states them itself: kept as it is.
    {"VersionsInTheProductText", "VESK 710 M online DFU V 1.2.0 V.4.7.0", "4.7.0", "1.2.0", true,
     "KVRAX VESK 710 M online DFU V 1.2.0 V.4.7.0", 0x01040700, 0x01010200, 710, true},
    // BCD terminal: its loader's bcdDevice is no firmware version; model and information still.
    {"BcdLoader", "VESK 710 M online", "", "", true, "KVRAX VESK 710 M online DFU", 0xFFFFFFFF, 0xFFFFFFFF,
     710, true},
    // A loader without the vendor strings tells nothing beyond the mode.
    {"LoaderTellsNothing", "VESK 710 M online DFU", "", "", false, "KVRAX VESK 710 M online DFU", 0xFFFFFFFF,
     0xFFFFFFFF, 0, false},
};

class DfuModeTerminal : public ::testing::TestWithParam<DfuCase> {};

TEST_P(DfuModeTerminal, IsDescribedFromWhatItsLoaderTells) {
  const DfuCase& c = GetParam();
  DfuDeviceConfig config;
  config.startInDfuMode = true;
  config.dfuProduct = c.dfuProduct;
  config.firmware3 = c.firmware3;
  config.loader3 = c.loader3;
  config.vendorStrings = c.vendorStrings;
  config.deviceInfo = kInfo;
  auto b = std::make_unique<InProcessBus>();
  b->Plug(config);
  UsbDeviceLibrary lib(kVid, std::move(b), nullptr);

  uint32_t descSize = 0, idSize = 0;
  ASSERT_EQ(lib.ListVESKDevices(nullptr, &descSize, nullptr, &idSize), 0u);
  std::vector<char> desc(descSize), ids(idSize);
  ASSERT_EQ(lib.ListVESKDevices(desc.data(), &descSize, ids.data(), &idSize), 0u);
  EXPECT_EQ(std::string(desc.data()), c.description);

  uint32_t fw = 0, loader = 0, model = 0;
  uint8_t info[kDeviceInfoSize] = {};
  ASSERT_EQ(lib.GetwBCDDeviceFWVersion(config.serial.c_str(), 16, &fw, &loader, &model, nullptr, info), 0u);
  EXPECT_EQ(fw, c.fw);
  EXPECT_EQ(loader, c.loader);
  EXPECT_EQ(model, c.model);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info)), c.info ? kInfo : "");

  // What the wizard reads in the text: a described terminal in DFU mode, versions swapped.
  DescribedIdentity identity;
  const bool described = IdentifyDescribedTerminal(c.description, identity);
  EXPECT_EQ(described, c.fw != 0xFFFFFFFF);
  if (described) {
    EXPECT_EQ(identity.dfuMode, 1);
    EXPECT_EQ(identity.fwVersion3, c.fw & 0xFFFFFF);  // the text carries no three-part flag
    EXPECT_EQ(identity.loaderVersion3, c.loader & 0xFFFFFF);
  }
}

INSTANTIATE_TEST_SUITE_P(Usb, DfuModeTerminal, ::testing::ValuesIn(kDfuCases),
                         [](const ::testing::TestParamInfo<DfuCase>& i) { return i.param.name; });

TEST(SameTerminal, BySerialWhereBothTellOneElseByPort) {
  auto terminal = [](const char* serial, const char* port) {
    UsbTerminal t;
    t.serial = serial;
    t.ref.portPath = port;
    return t;
  };
  struct Case {
    UsbTerminal a, b;
    bool same;
  } cases[] = {
      {terminal("SN1", "1-1"), terminal("SN1", "1-4"), true},   // moved to another port
      {terminal("SN1", "1-1"), terminal("SN2", "1-1"), false},  // a twin plugged into its port
      {terminal("SN1", "1-1"), terminal("", "1-1"), true},      // no serial in DFU mode: its port
      {terminal("SN1", "1-1"), terminal("", "1-2"), false},
      {terminal("", "1-2.3"), terminal("", "1-2.3"), true},
      {terminal("", ""), terminal("", ""), false},  // nothing to tell them by
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameTerminal(c.a, c.b), c.same)
        << c.a.serial << "@" << c.a.ref.portPath << " vs " << c.b.serial << "@" << c.b.ref.portPath;
}

}  // namespace
