// The library calls the wizard makes outside an installation, and the checks that refuse
// an installation before it starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InProcessBus.h"
#include "TestFiles.h"
#include "UpgradeDriver.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "package/DfuSuffix.h"

namespace {

// Calls the library directly, without a wizard, and checks return codes, buffer sizes and the
// values written back. A fixture with two terminals of the maker and one foreign device serves the
// listing, version and attribute calls. Separate tests cover version strings and the status call
// before any installation. A table of start cases then damages or relabels an image, or takes
// abilities from the terminal, and expects either a refusal code or a complete installation.
constexpr uint16_t kVid = 0x2ab7;

// The texts of a ListVESKDevices buffer.
std::vector<std::string> Texts(const std::vector<char>& buf) {
  std::vector<std::string> out;
  // Each step skips a text and its terminator, and an empty text ends the list. For "AB12cd34" and
  // "P1-2.4" the texts start at 0 and 9, and the loop stops at the zero at 16.
  for (size_t at = 0; at < buf.size() && buf[at] != '\0'; at += out.back().size() + 1)
    out.emplace_back(&buf[at]);
  return out;
}

// The first terminal has a serial and vendor strings, the second has neither, and the third device
// belongs to another vendor and must not be listed.
struct TwoTerminals : ::testing::Test {
  InProcessBus* bus = nullptr;
  std::unique_ptr<UsbDeviceLibrary> lib;
  DfuDeviceConfig first;
  DfuDeviceConfig second;

  TwoTerminals() {
    // Mixed case, because the tests look this terminal up as "ab12CD34" and "AB12CD34" and must
    // find it both ways.
    first.serial = "AB12cd34";
    // The first text fills bytes 0 to 16, so 0xD7 lands at index 17 and "wobrax" at 18, where the
    // version test looks for them.
    first.deviceInfo = std::string("F0123456789ABCDEF") + '\xD7' + "wobrax" + std::string(50, ' ') + "12345";
    // With no serial the id comes from the port, so this terminal is addressed as P1-2.4.
    second.serial = "";
    second.vendorStrings = false;
    second.product = "VESK 720";
    auto b = std::make_unique<InProcessBus>();
    b->Plug(first, "1-1");
    b->Plug(second, "1-2.4");
    DfuDeviceConfig other;
    other.vendorId = 0x1234;
    b->Plug(other, "1-3");
    // Kept before the move, since the library owns the bus from the next line on.
    bus = b.get();
    lib = std::make_unique<UsbDeviceLibrary>(kVid, std::move(b), nullptr);
  }
};

TEST_F(TwoTerminals, ListsOneEntryPerTerminalOfTheMaker) {
  uint32_t descSize = 0, idSize = 0;
  // With null buffers the call only reports the sizes needed; the second call fills buffers of
  // exactly those sizes.
  ASSERT_EQ(lib->ListVESKDevices(nullptr, &descSize, nullptr, &idSize), 0u);
  std::vector<char> desc(descSize), ids(idSize);
  ASSERT_EQ(lib->ListVESKDevices(desc.data(), &descSize, ids.data(), &idSize), 0u);
  EXPECT_EQ(Texts(desc), (std::vector<std::string>{"KVRAX VESK 710 M online", "KVRAX VESK 720"}));
  EXPECT_EQ(Texts(ids), (std::vector<std::string>{"AB12cd34", "P1-2.4"}));
  EXPECT_EQ(desc.back(), '\0');
  EXPECT_EQ(desc[desc.size() - 2], '\0');  // closed by an empty text
}

TEST_F(TwoTerminals, TooSmallBuffersAskForTheNewSizes) {
  uint32_t descSize = 0, idSize = 0;
  ASSERT_EQ(lib->ListVESKDevices(nullptr, &descSize, nullptr, &idSize), 0u);
  // Only the description buffer is too short, by one byte; the id buffer is large enough. The call
  // must still fail and write the full size back over the smaller one.
  std::vector<char> desc(descSize - 1), ids(idSize);
  uint32_t smaller = descSize - 1;
  EXPECT_EQ(lib->ListVESKDevices(desc.data(), &smaller, ids.data(), &idSize), kErrorMoreData);
  EXPECT_EQ(smaller, descSize);
}

TEST_F(TwoTerminals, VersionsFromDescriptorAndVendorStrings) {
  uint32_t fw = 0, loader = 0, model = 0;
  uint16_t word = 0;
  uint8_t info[kDeviceInfoSize];
  ASSERT_EQ(lib->GetwBCDDeviceFWVersion("ab12CD34", 16, &fw, &loader, &model, &word, info), 0u);
  EXPECT_EQ(fw, first.bcdDevice);
  EXPECT_EQ(loader, first.loaderBcd);
  EXPECT_EQ(model, 710u);
  EXPECT_EQ(info[0], 'F');
  EXPECT_EQ(info[17], 0xD7);
  EXPECT_EQ(std::memcmp(info + 18, "wobrax", 6), 0);
  EXPECT_EQ(info[kDeviceInfoSize - 1], 0);

  // Without vendor strings: the values that mean none, but never an unknown firmware.
  std::memset(info, 0xAA, sizeof info);
  // The buffer was filled with 0xAA, so the zero expected in info[0] shows that the call cleared
  // it and did not just leave it alone.
  ASSERT_EQ(lib->GetwBCDDeviceFWVersion("P1-2.4", 16, &fw, &loader, &model, &word, info), 0u);
  EXPECT_EQ(fw, second.bcdDevice);
  EXPECT_EQ(loader, 0u);
  EXPECT_EQ(model, 0u);
  EXPECT_EQ(info[0], 0);
  // The failed call must overwrite the version left by the successful one before it, so a caller
  // cannot take an old value for a current one.
  EXPECT_EQ(lib->GetwBCDDeviceFWVersion("NOPE", 16, &fw, &loader, &model, &word, info), UPG_ERR_NO_DEVICE);
  EXPECT_EQ(fw, 0xFFFFFFFFu);
}

TEST_F(TwoTerminals, AttributesOfTheFunctionalDescriptor) {
  uint32_t attributes = 0;
  EXPECT_EQ(lib->GetDFUAttributes("AB12CD34", 16, &attributes), 0u);
  EXPECT_EQ(attributes, first.attributes);
  EXPECT_EQ(lib->GetDFUAttributes("gone", 16, &attributes), UPG_ERR_NO_DEVICE);
}

TEST(UsbVersions, ThreePartVersionsFromTheVendorString) {
  DfuDeviceConfig c;
  c.firmware3 = "4.7.1";
  c.loader3 = "1.2.0";
  auto b = std::make_unique<InProcessBus>();
  b->Plug(c);
  UsbDeviceLibrary lib(kVid, std::move(b), nullptr);
  uint32_t fw = 0, loader = 0, model = 0;
  ASSERT_EQ(lib.GetwBCDDeviceFWVersion(c.serial.c_str(), 16, &fw, &loader, &model, nullptr, nullptr), 0u);
  // The top byte 01 marks a three-part version, and each group takes one byte below it: 4.7.1
  // gives 01 04 07 01. A plain two-byte version such as 0x0105 leaves that top byte zero.
  EXPECT_EQ(fw, 0x01040701u);
  EXPECT_EQ(loader, 0x01010200u);
  EXPECT_EQ(model, 710u);
}

TEST(UsbVersions, VendorStringFields) {
  struct Case {
    const char* text;
    uint16_t loader;
    uint32_t model;
    uint32_t fw3;
  } cases[] = {
      {"LDR=0105;MDL=720", 0x0105, 720, 0},
      {"MDL=711;FW3=4.7.1", 0, 711, 0x01040701},
      {"FW3=4.7;LDR3=1.2.0", 0, 0, 0},    // two groups are no three-part version
      {"FW3=256.0.0", 0, 0, 0},           // a group above 255 does not fit
      {"FW3=1.2.3x;LDR=12345", 0, 0, 0},  // trailing text, loader too long
      {"LDR=zz;MDL=-1", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so a zero afterwards means the field was missing or refused.
    TerminalVendorInfo info;
    ParseVendorInfoString(c.text, info);
    // In the FW3=4.7 case this also shows that a valid LDR3 does not end up in the two-byte loader
    // version.
    EXPECT_EQ(info.loaderBcd, c.loader) << c.text;
    EXPECT_EQ(info.model, c.model) << c.text;
    EXPECT_EQ(info.firmware3, c.fw3) << c.text;
  }
}

struct StartCase {
  const char* name;
  uint8_t attributes;
  // Changes the finished image, suffix included, just before the start.
  std::function<void(std::vector<uint8_t>&)> part;
  const char* id;
  bool backup;
  uint32_t code;
};

// In the DFU attributes bit 0 is download and bit 1 upload, so 0x0E cannot download and 0x0D
// cannot upload. Rows that change the ids cut off the 16-byte suffix and append a new one, so that
// the start gets past the CRC and is judged on the ids. Another vendor and another product give
// the same code, while 0xFFFF matches any.
const StartCase kStartCases[] = {
    {"Accepted", 0x0F, [](std::vector<uint8_t>&) {}, "SN0000001", false, 0},
    {"CrcMismatch", 0x0F, [](std::vector<uint8_t>& d) { d[3] ^= 1; }, "SN0000001", false, UPG_ERR_FILE_CRC},
    {"NoSuffix", 0x0F, [](std::vector<uint8_t>& d) { d.resize(d.size() - 16); }, "SN0000001", false,
     UPG_ERR_FILE_CRC},
    {"OtherVendor", 0x0F,
     [](std::vector<uint8_t>& d) { d.resize(d.size() - 16), AppendDfuSuffix(d, 0xFFFF, 0x0710, 0x1111); },
     "SN0000001", false, UPG_ERR_VENDOR_ID},
    {"OtherProduct", 0x0F,
     [](std::vector<uint8_t>& d) { d.resize(d.size() - 16), AppendDfuSuffix(d, 0xFFFF, 0x0711, 0x2ab7); },
     "SN0000001", false, UPG_ERR_VENDOR_ID},
    {"AnyVendorAnyProduct", 0x0F,
     [](std::vector<uint8_t>& d) { d.resize(d.size() - 16), AppendDfuSuffix(d, 0xFFFF, 0xFFFF, 0xFFFF); },
     "SN0000001", false, 0},
    {"UnknownTerminal", 0x0F, [](std::vector<uint8_t>&) {}, "SN9", false, UPG_ERR_DEVICE_REMOVED},
    {"CannotDownload", 0x0E, [](std::vector<uint8_t>&) {}, "SN0000001", false, UPG_ERR_NO_DOWNLOAD},
    {"BackupWithoutUpload", 0x0D, [](std::vector<uint8_t>&) {}, "SN0000001", true, UPG_ERR_NO_UPLOAD},
};

class StartCheck : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartCheck, RefusesOrStarts) {
  const StartCase& c = GetParam();
  DfuDeviceConfig config;
  config.attributes = c.attributes;
  auto b = std::make_unique<InProcessBus>();
  b->Plug(config);
  InProcessBus& bus = *b;
  UsbDeviceLibrary lib(kVid, std::move(b), nullptr);
  auto part = MakePart(Pattern(300), kVid, 0x0710);
  c.part(part->data);
  // Only BackupWithoutUpload passes this path on, and that start is refused.
  const std::string backup =
      std::string(std::getenv("ZOZI_TEST_TMP") ? std::getenv("ZOZI_TEST_TMP") : "/tmp") + "/start-check.bak";
  EXPECT_EQ(lib.RAVDeviceFirmwareUpgrade(c.id, 16, part.get(), c.backup ? backup.c_str() : nullptr), c.code);
  if (c.code == 0) {
    EXPECT_EQ(FollowUpgrade(lib).status, 0);
  } else {
    EXPECT_EQ(bus.Engine().Reenumerations(), 0);  // the terminal was left alone
  }
}

INSTANTIATE_TEST_SUITE_P(Usb, StartCheck, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& i) { return i.param.name; });

TEST(UsbStatus, NoInstallationStartedIsNoSuccess) {
  UsbDeviceLibrary lib(kVid, std::make_unique<InProcessBus>(), nullptr);
  uint32_t bytes = 0, percent = 0, phase = 0;
  // Starts at the value that means success, so the check below proves that the call writes a
  // status of its own.
  int32_t status = 0;
  EXPECT_NE(lib.GetUpgradeStatus(&bytes, &percent, &phase, &status), 0u);
  EXPECT_NE(status, 0);
}

}  // namespace
