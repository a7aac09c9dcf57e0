// The dialog's part-header members: what they read from the package and what they store.
#include <gtest/gtest.h>

#include <cstring>

#include "PackageTestKit.h"
#include "device/DeviceLibrary.h"
#include "package/PartHeader.h"
#include "support/FakeDeviceLibrary.h"
#include "support/FakeDialogHost.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using testing_support::FakeDeviceLibrary;
using testing_support::FakeDialogHost;

// Drives the dialog's part-header members directly, with parts built in memory and fakes for the
// device library and the dialog host. A part is wrapped in an entry, handed to a member or placed
// in the dialog's package, and the test then looks at the outputs, the dialog's fields and the row
// text kept by the host. The dialog keeps its fields between calls, so several tests preset them
// to tell a value that was written from one that was left alone.
std::vector<uint8_t> VersionedPart(const char* descriptorArea) {
  PartSpec spec;
  spec.kind = 1;
  spec.fwVersion = 0x010203;
  spec.loaderVersion = 0x000104;
  spec.deviceNumber = 77;
  spec.targets = {5};
  std::vector<uint8_t> file;
  EXPECT_TRUE(BuildDownloadFile(spec, &file, nullptr));
  std::memcpy(file.data() + 528, descriptorArea, std::strlen(descriptorArea));
  return file;
}

// Place 0 puts the two version words at 224 and 226, place 1 at 352 and 354.
std::vector<uint8_t> OlderPart(int place, uint16_t fw, uint16_t loader) {
  PartSpec spec;
  spec.form = PartHeaderForm::Older;
  spec.olderPlace = place;
  spec.fwVersion = fw;
  spec.loaderVersion = loader;
  std::vector<uint8_t> file;
  EXPECT_TRUE(BuildDownloadFile(spec, &file, nullptr));
  return file;
}

std::unique_ptr<PpuEntry> Entry(const char* type, std::vector<uint8_t> data) {
  auto entry = std::make_unique<PpuEntry>();
  entry->data = std::move(data);
  entry->info = std::make_unique<PpuFileInfo>();
  entry->info->type = type;
  return entry;
}

class PartHeaderMembersTest : public ::testing::Test {
 protected:
  // The defaults are values that the parts used here do not contain, so an output that was not
  // written stays recognisable.
  struct Read {
    uint32_t result = 0;
    std::string fwText = "-", loaderText = "-";
    uint32_t fw = 0xEE, loader = 0xEE, device = 0xEE;
    std::array<uint32_t, 9> targets{};
  };
  Read BuildInfo(const PpuEntry& entry) {
    Read r;
    r.result = dlg.BuildInfoText(entry, &r.fwText, &r.fw, &r.loaderText, &r.loader, &r.device, &r.targets);
    return r;
  }
  void SetPackage(std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> entries) {
    dlg.m_package = std::make_unique<PpuPackage>();
    for (const auto& [type, data] : entries) AddEntryAtTail(Entry(type, data));
  }
  // Walks the links rather than the nodes, so an empty list and the end of a longer one are
  // handled by the same assignment. Order matters because the version texts come from the first
  // entry of a type.
  void AddEntryAtTail(std::unique_ptr<PpuEntry> entry) {
    std::unique_ptr<PpuEntryNode>* link = &dlg.m_package->entries;
    while (*link) link = &(*link)->next;
    *link = std::make_unique<PpuEntryNode>();
    (*link)->entry = std::move(entry);
  }

  FakeDialogHost host;
  FakeDeviceLibrary library;
  // Declared after the two fakes, so they exist before the dialog is constructed and are destroyed
  // after it.
  ZOZIUpgradeDlg dlg{host, library, WizardSettings{}};
};

TEST_F(PartHeaderMembersTest, CrossCertificateDescriptorFillsTheInfoMembers) {
  const auto entry = Entry("Firmware", VersionedPart("Cross cert list V1.2.3 pu("));
  const Read r = BuildInfo(*entry);
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(r.fwText, "001.002.003");
  EXPECT_EQ(r.fw, 0x010203u);
  EXPECT_EQ(r.loaderText, "000.001.004");
  EXPECT_EQ(r.device, 77u);
  EXPECT_EQ(r.targets, (std::array<uint32_t, 9>{5}));
  EXPECT_EQ(dlg.m_fileDescriptor, "Cross cert list V1.2.3 pu");
  EXPECT_EQ(dlg.m_crossCertFile, 1);
  // The version starts behind the "V" and runs to the end of the descriptor, so it includes "pu".
  // The row text then appends "PU" to it, which gives "puPU".
  EXPECT_EQ(dlg.m_crossVersion, "1.2.3 pu");
  EXPECT_EQ(dlg.m_infoText, "Cross Zertifikate Version: 1.2.3 puPU");
}

TEST_F(PartHeaderMembersTest, DescriptorsWithoutCrossListKeepTheFlagAndRowText) {
  dlg.m_crossCertFile = 1;
  dlg.m_infoText = "previous";
  dlg.m_fileDescriptor = "old";
  // The 63 bytes of the descriptor area hold no "(", so no descriptor is found and the old one
  // stays.
  const auto noParen = Entry("Firmware", VersionedPart(std::string(63, 'x').c_str()));
  EXPECT_EQ(BuildInfo(*noParen).result, 0u);
  EXPECT_EQ(dlg.m_fileDescriptor, "old");
  // A descriptor that is found replaces the stored one, but without a leading "Cross" the flag and
  // the row text keep their values.
  const auto plain = Entry("Firmware", VersionedPart("Firmware V2.0("));
  EXPECT_EQ(BuildInfo(*plain).result, 0u);
  EXPECT_EQ(dlg.m_fileDescriptor, "Firmware V2.0");
  EXPECT_EQ(dlg.m_crossCertFile, 1);
  EXPECT_EQ(dlg.m_infoText, "previous");
  const auto crossNoV = Entry("Firmware", VersionedPart("Cross list("));
  EXPECT_EQ(BuildInfo(*crossNoV).result, 0u);
  EXPECT_EQ(dlg.m_infoText, "Cross Zertifikate Version: ?");
}

TEST_F(PartHeaderMembersTest, OlderHeaderClearsTheCrossFlagOnly) {
  dlg.m_crossCertFile = 1;
  dlg.m_infoText = "previous";
  const auto entry = Entry("Firmware", OlderPart(1, 0x0312, 0x0105));
  const Read r = BuildInfo(*entry);
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(r.fwText, "003.012.---");
  EXPECT_EQ(r.loaderText, "001.005.---");
  EXPECT_EQ(r.device, 0xEEu);  // an older header names no device number
  EXPECT_EQ(dlg.m_crossCertFile, 0);
  EXPECT_EQ(dlg.m_infoText, "previous");
}

TEST_F(PartHeaderMembersTest, UnknownKindAndMissingOutputsChangeNothing) {
  std::vector<uint8_t> data = VersionedPart("Cross list V1 pu(");
  // Byte 1 holds the kind. The descriptor names a cross list, so a reader that went on past the
  // unknown kind would set the flag and the text checked below.
  data[1] = 0x03;
  const auto entry = Entry("Firmware", data);
  const Read r = BuildInfo(*entry);
  EXPECT_EQ(r.result, UPG_ERR_FIRMWARE_FORMAT);
  EXPECT_EQ(r.fwText, "-");
  EXPECT_EQ(dlg.m_crossCertFile, 0);
  EXPECT_EQ(dlg.m_infoText, "");
  std::string text;
  uint32_t value = 0;
  // One null output is enough for a refusal, even though this entry's kind is unknown too.
  EXPECT_EQ(dlg.BuildInfoText(*entry, &text, &value, &text, &value, &value, nullptr),
            kPartHeaderMissingArgument);
  EXPECT_EQ(BuildInfo(PpuEntry{}).result, kPartHeaderMissingArgument);
}

TEST_F(PartHeaderMembersTest, ShowEntryVersionWritesRowFive) {
  const struct {
    uint16_t fw, loader;
    std::string row;
    int loaderOnly;
    // Columns are the two header words, the expected row and the two fields afterwards. A loader
    // word of 0 leaves m_fileLoaderVersion3 at its preset 0xAA, and with both words 0 m_loaderOnly
    // keeps its 7 as well.
    uint32_t loaderVersion3;
  } cases[] = {
      {0x0312, 0x0105, "V 3.12  + Loader V 1.5 ", 0, 0x0105},
      {0x0312, 0, "V 3.12 ", 0, 0xAA},
      {0, 0x0105, "Loader V 1.5 ", 1, 0x0105},
      {0, 0, "000.000.---", 7, 0xAA},
  };
  for (const auto& c : cases) {
    // Set again for each case, because the same dialog serves the whole loop.
    dlg.m_loaderOnly = 7;
    dlg.m_fileLoaderVersion3 = 0xAA;
    const auto entry = Entry("Firmware", OlderPart(0, c.fw, c.loader));
    dlg.ShowEntryVersion(*entry);
    EXPECT_EQ(host.GetText(ctl::kRowFileVersion), c.row);
    EXPECT_EQ(dlg.m_loaderOnly, c.loaderOnly) << c.row;
    EXPECT_EQ(dlg.m_fileLoaderVersion3, c.loaderVersion3) << c.row;
  }
}

TEST_F(PartHeaderMembersTest, EntryVersionTextsComeFromTheFirstFirmwareAndBootloader) {
  // The Pretreatment entry in front and the second Firmware entry carry other versions, so picking
  // by position or taking the last match would show.
  SetPackage({{"Pretreatment", OlderPart(0, 0x0999, 0x0999)},
              {"Bootloader", OlderPart(1, 0x0200, 0x0105)},
              {"Firmware", VersionedPart("x(")},
              {"Firmware", OlderPart(0, 0x0888, 0)}});
  dlg.FormatFirmwareEntryVersion();
  dlg.FormatBootloaderEntryVersion();
  EXPECT_EQ(dlg.m_fileFwVersionText, "001.002.003");
  EXPECT_EQ(dlg.m_fileHeaderRead, 1);
  EXPECT_EQ(dlg.m_fileLoaderVersionText, "01.05");

  // Older firmware header: the word at 352 is shown whatever the place bits say.
  std::vector<uint8_t> older = OlderPart(0, 0x0312, 0);
  // Stores 0x0234 in little-endian order at 352, while the header's own word 0x0312 lies at 224.
  // The expected text 002.034 therefore proves which offset was read.
  older[352] = 0x34;
  older[353] = 0x02;
  SetPackage({{"Firmware", older}});
  dlg.FormatFirmwareEntryVersion();
  dlg.FormatBootloaderEntryVersion();
  EXPECT_EQ(dlg.m_fileFwVersionText, "002.034.---");
  EXPECT_EQ(dlg.m_fileHeaderRead, 0);
  // Without a Bootloader entry the text from the previous package is cleared.
  EXPECT_EQ(dlg.m_fileLoaderVersionText, "");

  // Without a Firmware entry the text is cleared but the flag keeps this preset.
  dlg.m_fileHeaderRead = 9;
  SetPackage({{"Bootloader", OlderPart(2 - 2, 0, 0x0105)}});
  dlg.FormatFirmwareEntryVersion();
  EXPECT_EQ(dlg.m_fileFwVersionText, "");
  EXPECT_EQ(dlg.m_fileHeaderRead, 9);
  // The members must also cope with a dialog that holds no package.
  dlg.m_package.reset();
  dlg.FormatBootloaderEntryVersion();
  EXPECT_EQ(dlg.m_fileLoaderVersionText, "");
}

}  // namespace
