// The compatibility steps as members: what they read from the wizard state and what
// they store.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "package/Compatibility.h"
#include "package/CompatibilityTestPackages.h"
#include "support/FakeDeviceLibrary.h"
#include "support/FakeDialogHost.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using compat_test::List;
using compat_test::NodeAt;
using compat_test::Package;
using testing_support::FakeDeviceLibrary;
using testing_support::FakeDialogHost;

// Stores the value low byte first: 0x00010100 becomes 00 01 01 00, which puts the kind in byte 1
// and the header version in byte 2. The caller must leave four bytes of room at the offset.
void PutWord(std::vector<uint8_t>& data, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A download file with a versioned part header of kind 1.
std::vector<uint8_t> VersionedFile(uint32_t fwVersion3, uint32_t deviceNumber) {
  // The size must reach past the last word written, which ends at byte 391.
  std::vector<uint8_t> data(700, 0);
  PutWord(data, 0, 0x00010100);
  PutWord(data, 348, 0x010004);
  PutWord(data, 352, fwVersion3);
  PutWord(data, 388, deviceNumber);
  return data;
}

// A download file with an older part header, versions as BCD words at 224 and 226.
std::vector<uint8_t> OlderFile() {
  // The first word stays 0, so its byte 2 marks the header as older. The bytes 0x19, 0x03 below
  // form the BCD word 0x0319, and the word at 226 stays 0.
  std::vector<uint8_t> data(400, 0);
  data[224] = 0x19;
  data[225] = 0x03;
  return data;
}

// Each test gets a fresh dialog over the two fakes, so values stored by a step carry over between
// calls inside one test but not into the next test. The tests set the dialog's members directly in
// place of the steps that would normally run before.
class CompatibilityStepsTest : public ::testing::Test {
 protected:
  // Host and library are declared before the dialog because members are built in this order and
  // the dialog is constructed from both.
  FakeDialogHost host;
  FakeDeviceLibrary library;
  ZOZIUpgradeDlg dlg{host, library, WizardSettings{}};

  // Needs a package with a catalog. The reference dies with the package, so call this again after
  // assigning a new one.
  PpuCatalog& Catalog() { return *dlg.m_package->catalog; }

  // Fills the number, the text and the product info from one value: 0x031300 gives the text
  // 003.019.000 and "V 3.19.0" in the product info. A test that wants another text must set it
  // after this call.
  void ThreePartTerminal(uint32_t fw3, uint32_t loader3) {
    dlg.m_threePart = 1;
    dlg.m_fwVersion3 = fw3;
    dlg.m_fwVersionText = FormatVersion3(fw3);
    dlg.m_loaderVersion3 = loader3;
    dlg.m_productInfo = "KVRAX VESK 710 V " + std::to_string(fw3 >> 16) + "." +
                        std::to_string((fw3 >> 8) & 0xFF) + "." + std::to_string(fw3 & 0xFF) + " RTM";
  }
  // Leaves m_fwVersionText and the three-part numbers as they were, since the step under test has
  // to derive the text from the BCD word itself.
  void BcdTerminal(uint16_t fw, uint16_t loader) {
    dlg.m_threePart = 0;
    dlg.m_fwVersion = fw;
    dlg.m_loaderVersion = loader;
    dlg.m_productInfo = "KVRAX VESK 710";
  }
};

// ---- catalog version ----

TEST_F(CompatibilityStepsTest, CatalogVersion2WithVersionedFirmwareHeaderPasses) {
  // The bootloader entry comes first and has an older header, so judging it in place of the
  // firmware entry would turn the result into a format error.
  dlg.m_package = Package({{"Bootloader", OlderFile()}, {"Firmware", VersionedFile(0x031300, 12345)}});
  Catalog().catalogVersion = "2.0";
  // The old text shows that the step writes the member on success and does not merely leave it
  // alone.
  dlg.m_fileFwVersionText = "stale";
  dlg.m_package->cursor = nullptr;  // the firmware entry is found from the head of the list

  EXPECT_EQ(dlg.CheckCatalogVersion(), 0u);
  EXPECT_EQ(dlg.m_fileFwVersionText, "003.019.000");
  EXPECT_EQ(dlg.m_fileDeviceNumber, 12345u);
}

// Each round starts with an old text, so an empty one afterwards proves that a refusal clears it.
// A later step thus can't take the version of an earlier package for this one's.
TEST_F(CompatibilityStepsTest, CatalogVersionFailuresLeaveFirmwareTextEmpty) {
  struct Case {
    const char* catalogVersion;
    bool versioned;
    uint32_t expected;
  };
  const Case cases[] = {{"2", false, UPG_ERR_FIRMWARE_FORMAT},
                        {"1", true, UPG_ERR_FIRMWARE_FORMAT},
                        {"1", false, UPG_ERR_CATALOG_VERSION},
                        {"0x2", true, UPG_ERR_CATALOG_VERSION}};
  for (const Case& c : cases) {
    dlg.m_package = Package({{"Firmware", c.versioned ? VersionedFile(0x031300, 1) : OlderFile()}});
    Catalog().catalogVersion = c.catalogVersion;
    dlg.m_fileFwVersionText = "stale";
    EXPECT_EQ(dlg.CheckCatalogVersion(), c.expected) << c.catalogVersion << " " << c.versioned;
    EXPECT_EQ(dlg.m_fileFwVersionText, "") << c.catalogVersion;
  }
}

TEST_F(CompatibilityStepsTest, PartHeaderReaderFailureIsReturnedAsItIs) {
  std::vector<uint8_t> data = VersionedFile(0x031300, 1);
  // Byte 1 of the stored header word holds the kind, so the word now reads 0x00010300.
  data[1] = 0x03;  // a versioned header of kind 3
  dlg.m_package = Package({{"Firmware", data}});
  Catalog().catalogVersion = "2";  // would pass with a readable header
  EXPECT_EQ(dlg.CheckCatalogVersion(), UPG_ERR_FIRMWARE_FORMAT);
  EXPECT_EQ(dlg.m_fileFwVersionText, "");
}

TEST_F(CompatibilityStepsTest, CatalogVersionWithoutFirmwareEntryOrCatalog) {
  // The catalog version is acceptable here, which leaves the lack of a firmware entry as the
  // reason for the refusal.
  dlg.m_package = Package({{"Pretreatment", OlderFile()}, {"Bootloader", OlderFile()}});
  Catalog().catalogVersion = "2";
  dlg.m_fileFwVersionText = "stale";
  EXPECT_EQ(dlg.CheckCatalogVersion(), UPG_ERR_CATALOG_VERSION);
  EXPECT_EQ(dlg.m_fileFwVersionText, "");

  dlg.m_package = Package({{"Firmware", VersionedFile(0x031300, 1)}});
  EXPECT_EQ(dlg.CheckCatalogVersion(), UPG_ERR_CATALOG_VERSION);  // no "Catalog version"
  // The step also has to cope with a dialog that holds no package, and must return the error
  // without touching the catalog.
  dlg.m_package.reset();
  EXPECT_EQ(dlg.CheckCatalogVersion(), UPG_ERR_CATALOG_VERSION);
}

// ---- terminal type ----

TEST_F(CompatibilityStepsTest, TerminalTypeComparesModelNumber) {
  // The firmware entry has no data: this step compares the catalog's text with the model number
  // and needs no part header.
  dlg.m_package = Package({{"Firmware", {}}});
  dlg.m_threePart = 1;
  dlg.m_deviceModel = 710;
  for (const char* type : {"710", "0x2C6", "01306", "710 M"}) {
    Catalog().terminalType = type;
    EXPECT_EQ(dlg.CheckTerminalType(), 0u) << type;
  }
  Catalog().terminalType = "720";
  EXPECT_EQ(dlg.CheckTerminalType(), UPG_ERR_PRODUCT_MISMATCH);
  // A catalog that names no terminal type is refused like one that names another type.
  Catalog().terminalType.reset();
  EXPECT_EQ(dlg.CheckTerminalType(), UPG_ERR_PRODUCT_MISMATCH);
}

TEST_F(CompatibilityStepsTest, SecondVendorIsRefusedWhateverTheModel) {
  dlg.m_package = Package({{"Firmware", {}}});
  Catalog().terminalType = "710";
  dlg.m_deviceModel = 710;
  // Type and model agree on 710, so this flag alone causes the refusal.
  dlg.m_secondVendor = 1;
  EXPECT_EQ(dlg.CheckTerminalType(), UPG_ERR_PRODUCT_MISMATCH);
}

TEST_F(CompatibilityStepsTest, OlderModelMarkOfBcdTerminalMakesIt720) {
  dlg.m_package = Package({{"Firmware", {}}});
  Catalog().terminalType = "720";
  const std::string mark = "VESK 7xx  9 M";
  std::copy(mark.begin(), mark.end(), dlg.m_deviceInfo.begin());
  dlg.m_deviceModel = 710;
  // The three-part check has to come first: the BCD check changes m_deviceModel to 720, and with
  // that value left behind the mismatch could no longer be seen.
  dlg.m_threePart = 1;
  EXPECT_EQ(dlg.CheckTerminalType(), UPG_ERR_PRODUCT_MISMATCH);  // three-part terminals keep theirs
  dlg.m_threePart = 0;
  EXPECT_EQ(dlg.CheckTerminalType(), 0u);
  // The corrected model is stored in the dialog, not just used for this comparison, so later
  // readers of the member see 720.
  EXPECT_EQ(dlg.m_deviceModel, 720u);
}

// ---- supported versions ----

struct SupportedCase {
  const char* name;
  bool threePart;
  uint32_t fw;  // three-part version, or BCD word
  std::vector<const char*> firmwareVersions;
  uint32_t expected;
};

TEST_F(CompatibilityStepsTest, SupportedFirmwareVersions) {
  const SupportedCase cases[] = {
      {"3.19 on BCD 3.19", false, 0x0319, {"3.18", "3.19"}, 0},
      {"3.19 on a three-part terminal at 3.19.0", true, 0x031300, {"3.19"}, UPG_ERR_VERSION_MISMATCH},
      {"3.19.0 on a three-part terminal at 3.19.0", true, 0x031300, {"3.19.0"}, 0},
      {"3.19.0 on BCD 3.19", false, 0x0319, {"3.19.0"}, UPG_ERR_VERSION_MISMATCH},
      {"long text on 100.100.100", true, 0x646464, {"100.100.1000"}, 0},
      {"1234.5 on BCD 12.34", false, 0x1234, {"1234.5"}, UPG_ERR_VERSION_MISMATCH},
      {"empty list", true, 0x031300, {}, UPG_ERR_VERSION_MISMATCH},
  };
  for (const SupportedCase& c : cases) {
    dlg.m_package = Package({{"Firmware", {}}});
    // tail points at the empty slot where the next node goes, first the catalog's own pointer and
    // then the next of the last node. The list is built node by node because List takes an
    // initializer list, which can't be made from a vector at run time.
    std::unique_ptr<PpuVersionNode>* tail = &Catalog().firmwareVersions;
    for (const char* text : c.firmwareVersions) {
      *tail = List({text});
      // Must follow the assignment above, since it steps into the node just stored there.
      tail = &(*tail)->next;
    }
    if (c.threePart) {
      ThreePartTerminal(c.fw, 0x010004);
    } else {
      // BCD words fit in 16 bits, so the cast loses nothing for the rows used here.
      BcdTerminal(static_cast<uint16_t>(c.fw), 0x0105);
    }
    EXPECT_EQ(dlg.CheckSupportedVersions(), c.expected) << c.name;
  }
}

// The list would refuse the old text's 3.18. Passing therefore shows that the text is rebuilt from
// the word 0x0319 before the comparison, with dashes for the absent third number.
TEST_F(CompatibilityStepsTest, BcdTerminalVersionTextIsDerivedAfresh) {
  dlg.m_package = Package({{"Firmware", {}}});
  Catalog().firmwareVersions = List({"3.19"});
  BcdTerminal(0x0319, 0);
  dlg.m_fwVersionText = "003.018.---";  // left from an earlier terminal
  EXPECT_EQ(dlg.CheckSupportedVersions(), 0u);
  EXPECT_EQ(dlg.m_fwVersionText, "003.019.---");
}

TEST_F(CompatibilityStepsTest, ThreePartTerminalWithoutNumericFirmware) {
  dlg.m_package = Package({{"Firmware", {}}});
  Catalog().firmwareVersions = List({"3.19.0", "abc", "0.0.0"});
  ThreePartTerminal(0, 0x010004);
  // Set after ThreePartTerminal, which writes its own text for version 0. With the number at 0 the
  // step falls back on this text and finds 3.19.0 in the list.
  dlg.m_fwVersionText = "003.019.000";
  EXPECT_EQ(dlg.CheckSupportedVersions(), 0u);  // its text is used
  // With neither number nor text the terminal's version is unknown, and the listed 0.0.0 must not
  // match it.
  dlg.m_fwVersionText.clear();
  EXPECT_EQ(dlg.CheckSupportedVersions(), UPG_ERR_VERSION_MISMATCH);  // nothing known: no match
}

// The firmware list alone decides the return value; the bootloader list only sets members that
// later steps read. The calls build on each other, because m_bootloaderListed keeps its value from
// one call to the next.
TEST_F(CompatibilityStepsTest, BootloaderFindings) {
  dlg.m_package = Package({{"Firmware", {}}});
  Catalog().firmwareVersions = List({"3.19.0"});
  ThreePartTerminal(0x031300, 0x010004);

  Catalog().bootloaderVersions = List({"1.0.3", "1.0.4"});
  EXPECT_EQ(dlg.CheckSupportedVersions(), 0u);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 0);
  EXPECT_EQ(dlg.m_bootloaderListed, 1);

  // An empty bootloader list means that no installed bootloader is supported, so an update is
  // needed, yet the check still passes.
  Catalog().bootloaderVersions.reset();
  EXPECT_EQ(dlg.CheckSupportedVersions(), 0u);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 1);
  EXPECT_EQ(dlg.m_bootloaderListed, 1);  // kept once set

  // A version mismatch still records the bootloader finding.
  Catalog().bootloaderVersions = List({"1.0.4"});
  // The flag is still 1 from the call before, so reading 0 after the refusal proves that the
  // finding was stored before the step returned.
  Catalog().firmwareVersions = List({"3.20.0"});
  EXPECT_EQ(dlg.CheckSupportedVersions(), UPG_ERR_VERSION_MISMATCH);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 0);
}

// The word 0x0105 is 1, 5, absent. The text 1.05 reads the same because its leading zero doesn't
// count, while 1.0.5 has three numbers and doesn't match, which marks the bootloader for an
// update.
TEST_F(CompatibilityStepsTest, BcdBootloaderReadAsDecimal) {
  dlg.m_package = Package({{"Firmware", {}}});
  Catalog().firmwareVersions = List({"3.19"});
  Catalog().bootloaderVersions = List({"1.05"});
  BcdTerminal(0x0319, 0x0105);
  EXPECT_EQ(dlg.CheckSupportedVersions(), 0u);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 0);
  Catalog().bootloaderVersions = List({"1.0.5"});
  EXPECT_EQ(dlg.CheckSupportedVersions(), 0u);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 1);
}

// ---- skipping to the firmware entry ----

TEST_F(CompatibilityStepsTest, ListedBootloaderSkipsPretreatmentAndBootloader) {
  // Two entries stand before the firmware. Skipping them takes m_partCount from 3 to 1, and with
  // no ini files the counter shows part 1 of 1.
  dlg.m_package = Package({{"Pretreatment", {}}, {"Bootloader", {}}, {"Firmware", {}}});
  dlg.m_partCount = 3;
  dlg.m_iniFileCount = 0;
  dlg.m_bootloaderUpdateNeeded = 0;
  PpuEntryNode* next = nullptr;
  EXPECT_EQ(dlg.SkipToFirmwareEntry(dlg.m_package->cursor->entry.get(), &next), UPG_CONTINUE_AT_FIRMWARE);
  EXPECT_EQ(next, NodeAt(*dlg.m_package, 2));
  EXPECT_EQ(dlg.m_partCount, 1);
  EXPECT_EQ(host.GetText(ctl::kPartCounter), "1/1");
}

TEST_F(CompatibilityStepsTest, SkipCountsFromTheCursor) {
  dlg.m_package = Package({{"Pretreatment", {}}, {"Bootloader", {}}, {"Firmware", {}}, {"Firmware", {}}});
  // Starting at the bootloader, one entry is skipped and the count goes from 3 to 2. The counter's
  // total adds the two ini files, giving 1/4. The walk stops at the first firmware entry, not at
  // the last.
  dlg.m_package->cursor = NodeAt(*dlg.m_package, 1);
  dlg.m_partCount = 3;
  dlg.m_iniFileCount = 2;
  PpuEntryNode* next = nullptr;
  EXPECT_EQ(dlg.SkipToFirmwareEntry(dlg.m_package->cursor->entry.get(), &next), UPG_CONTINUE_AT_FIRMWARE);
  EXPECT_EQ(next, NodeAt(*dlg.m_package, 2));
  EXPECT_EQ(dlg.m_partCount, 2);
  EXPECT_EQ(host.GetText(ctl::kPartCounter), "1/4");
}

TEST_F(CompatibilityStepsTest, EntriesInstalledWhenBootloaderNeedsUpdateOrEntryIsFirmware) {
  dlg.m_package = Package({{"Pretreatment", {}}, {"Bootloader", {}}, {"Firmware", {}}});
  dlg.m_partCount = 3;
  // Taken before the calls, so that the check at the end holds whatever the counter showed at the
  // start.
  const std::string counter = host.GetText(ctl::kPartCounter);
  PpuEntryNode* next = nullptr;
  dlg.m_bootloaderUpdateNeeded = 1;  // e.g. an empty bootloader list
  EXPECT_EQ(dlg.SkipToFirmwareEntry(dlg.m_package->cursor->entry.get(), &next), 0u);
  dlg.m_bootloaderUpdateNeeded = 0;
  // The entry passed in decides here, not the cursor, which still stands at the pretreatment
  // entry.
  EXPECT_EQ(dlg.SkipToFirmwareEntry(NodeAt(*dlg.m_package, 2)->entry.get(), &next), 0u);
  // When nothing is skipped the output pointer is not set, so a caller has to look at the return
  // code first.
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(dlg.m_partCount, 3);
  EXPECT_EQ(host.GetText(ctl::kPartCounter), counter);  // left as it was
}

TEST_F(CompatibilityStepsTest, NoFirmwareAfterTheCursor) {
  dlg.m_package = Package({{"Firmware", {}}, {"Pretreatment", {}}, {"Bootloader", {}}});
  // The only firmware entry now lies behind the cursor. The walk goes forward, passes two entries,
  // reaches the end of the list and leaves a count of 3 - 2 = 1.
  dlg.m_package->cursor = NodeAt(*dlg.m_package, 1);
  dlg.m_partCount = 3;
  const std::string counter = host.GetText(ctl::kPartCounter);
  PpuEntryNode* next = nullptr;
  EXPECT_EQ(dlg.SkipToFirmwareEntry(dlg.m_package->cursor->entry.get(), &next), UPG_ERR_NO_DOWNLOAD);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(dlg.m_partCount, 1);  // stays reduced by the entries walked
  EXPECT_EQ(host.GetText(ctl::kPartCounter), counter);
}

// ---- target version ----

TEST_F(CompatibilityStepsTest, TargetVersionDeviceNumberCaseClearsBootloaderUpdate) {
  dlg.m_threePart = 1;
  dlg.m_deviceNumber = dlg.m_fileDeviceNumber = 12345;
  dlg.m_fileFwVersion3 = 0x031300;
  dlg.m_bootloaderUpdateNeeded = 1;
  EXPECT_EQ(dlg.CheckTargetVersion(), 0u);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 0);

  // Raised again because the passing call cleared it; a refusal must leave it as it is.
  dlg.m_bootloaderUpdateNeeded = 1;
  dlg.m_fileDeviceNumber = 54321;
  EXPECT_EQ(dlg.CheckTargetVersion(), UPG_ERR_VERSION_MISMATCH);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 1);
}

// In this mode the match rests on the listed bootloader and equal firmware versions, with the
// device numbers left unset. Unlike the device number case, it must not drop a pending bootloader
// update.
TEST_F(CompatibilityStepsTest, TargetVersionDfuCaseKeepsBootloaderFinding) {
  dlg.m_threePart = 1;
  dlg.m_dfuMode = 1;
  dlg.m_bootloaderListed = 1;
  dlg.m_fwVersion3 = dlg.m_fileFwVersion3 = 0x031300;
  dlg.m_bootloaderUpdateNeeded = 1;
  EXPECT_EQ(dlg.CheckTargetVersion(), 0u);
  EXPECT_EQ(dlg.m_bootloaderUpdateNeeded, 1);

  dlg.m_fileFwVersion3 = 0x031400;
  EXPECT_EQ(dlg.CheckTargetVersion(), UPG_ERR_VERSION_MISMATCH);
  // Restored so that the last check fails because of the unlisted bootloader alone.
  dlg.m_fileFwVersion3 = 0x031300;
  dlg.m_bootloaderListed = 0;
  EXPECT_EQ(dlg.CheckTargetVersion(), UPG_ERR_VERSION_MISMATCH);
}

}  // namespace
