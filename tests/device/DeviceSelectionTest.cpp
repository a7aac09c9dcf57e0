/*
 * Checks what the dialog takes over when a terminal is selected in its list, and what it shows,
 * stores or refuses. Select puts one row into the fake host and sends the change notification; the
 * dialog then reads the versions from the description or, if that states none, asks the library.
 * Both ways end in the same members and text rows, and a failure shows message 159 in the current
 * language while the selection stays. The remaining tests cover clearing, the pages on which a
 * selection counts, and the version rows after a download.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/FakeDeviceLibrary.h"
#include "support/FakeDialogHost.h"
#include "texts/StringTable.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using testing_support::FakeDeviceLibrary;
using testing_support::FakeDialogHost;
using testing_support::FakeVersionAnswer;

class DeviceSelectionTest : public ::testing::Test {
 protected:
  FakeDialogHost host;
  FakeDeviceLibrary library;
  ZOZIUpgradeDlg dlg{host, library, WizardSettings{}};

  // Host and library write into one journal, so the order of cursor calls and library calls can be
  // compared.
  void SetUp() override { library.journal = &host.journal; }

  // Replaces the list by a single row, so index 0 in the host is row 1 for the dialog, whose
  // m_selectedRow counts from one. The flag passed last says that the item is now selected.
  void Select(const std::string& description, const std::string& id = "ABC123") {
    host.SetRows({{"1", description, id}});
    host.SelectRow(0);
    dlg.OnDeviceListItemChanged(true);
  }

  // Looks at the last message alone. The text number follows the dialog's language: 159 in
  // English, 159 + 98 = 257 in German.
  bool Refused() const {
    return !host.messages.empty() && host.messages.back().text == texts::LoadString(159 + dlg.m_langOffset) &&
           host.messages.back().icon == MsgIcon::Error;
  }
};

TEST_F(DeviceSelectionTest, DescribedTerminalInFirmwareMode) {
  Select("KVRAX VESK 710 M online V 3.19.0 RTM V.1.0.4");
  EXPECT_EQ(dlg.m_selectedRow, 1);
  EXPECT_EQ(DeviceIdText(dlg.m_deviceId), "ABC123");
  EXPECT_EQ(host.GetText(ctl::kRowProduct), "KVRAX VESK 710 M online V 3.19.0 RTM V.1.0.4");
  EXPECT_EQ(host.GetText(ctl::kRowDeviceId), "ABC123");
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "V 3.19.0 + Loader V 1.0.4");
  EXPECT_TRUE(host.IsEnabled(ctl::kNext));
  EXPECT_TRUE(host.IsVisible(ctl::kHint));
  EXPECT_EQ(dlg.m_threePart, 1);
  EXPECT_EQ(dlg.m_secondVendor, 0);
  EXPECT_EQ(dlg.m_deviceModel, 710u);
  EXPECT_EQ(dlg.m_dfuMode, 0);
  // Three-part versions are packed one byte per group, in binary and not as BCD: 19 is 0x13, so
  // 3.19.0 becomes 0x031300.
  EXPECT_EQ(dlg.m_fwVersion3, 0x031300u);
  EXPECT_EQ(dlg.m_loaderVersion3, 0x010004u);
  EXPECT_EQ(dlg.m_fwVersionText, "003.019.000");
  EXPECT_EQ(dlg.m_loaderVersionText, "001.000.004");
  // The description says everything, so the library is not asked.
  EXPECT_TRUE(library.versionQueries.empty());
  EXPECT_TRUE(host.messages.empty());
}

// In firmware mode the version after "V " is the firmware's and the one after "V." the loader's;
// with DFU in the text it is the other way round. The row still puts the firmware first. "VESK 72"
// is taken as model 720.
TEST_F(DeviceSelectionTest, DescribedTerminalInLoaderModeSwapsVersions) {
  Select("DEWBX VESK 72 DFU V 1.0.4 V.3.19.0");
  EXPECT_EQ(dlg.m_dfuMode, 1);
  EXPECT_EQ(dlg.m_secondVendor, 1);
  EXPECT_EQ(dlg.m_deviceModel, 720u);
  EXPECT_EQ(dlg.m_loaderVersion3, 0x010004u);
  EXPECT_EQ(dlg.m_fwVersion3, 0x031300u);
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "V 3.19.0 + Loader V 1.0.4");
}

// Letter case is ignored for finding vendor, model, mode and versions, while the product row shows
// the text as it was delivered.
TEST_F(DeviceSelectionTest, LowerCaseDescriptionIdentifiedLikeUpperCase) {
  Select("kvrax vesk 710 m online v 3.19.0 rtm v.1.0.4");
  EXPECT_EQ(host.GetText(ctl::kRowProduct), "kvrax vesk 710 m online v 3.19.0 rtm v.1.0.4");
  EXPECT_EQ(dlg.m_threePart, 1);
  EXPECT_EQ(dlg.m_deviceModel, 710u);
  EXPECT_EQ(dlg.m_fwVersion3, 0x031300u);
  EXPECT_EQ(dlg.m_loaderVersion3, 0x010004u);
  EXPECT_TRUE(host.messages.empty());
  // The version text derived later keeps the terminal three-part.
  dlg.DeriveTerminalVersionText();
  EXPECT_EQ(dlg.m_threePart, 1);
  EXPECT_EQ(dlg.m_fwVersionText, "003.019.000");
}

// Each text lacks or spoils one piece the identification needs; 256, for example, does not fit
// into the byte a group has. The row stays selected and Next stays enabled in spite of the
// message.
TEST_F(DeviceSelectionTest, DescribedRefusalsKeepTheSelection) {
  const char* refused[] = {
      "VESK 710 V 3.19.0 RTM V.1.0.4",         // no vendor
      "KVRAX VESK 730 V 3.19.0 RTM V.1.0.4",   // no model
      "KVRAX VESK 710 V 3.19 RTM V.1.0.4",     // two groups after "V "
      "KVRAX VESK 710 V 3.19.0 RTM V.1.0",     // two groups after "V."
      "KVRAX VESK 710 V 3.19.0 RTM",           // no second version
      "KVRAX VESK 710 V 3.19.0 V.1.0.4",       // no mode
      "KVRAX VESK 710 V 3.256.0 RTM V.1.0.4",  // not a version
  };
  for (const char* description : refused) {
    // Emptied for each text, so that a count of one proves a single message per refusal.
    host.messages.clear();
    Select(description);
    EXPECT_TRUE(Refused()) << description;
    EXPECT_EQ(host.messages.size(), 1u) << description;
    EXPECT_EQ(dlg.m_selectedRow, 1) << description;
    EXPECT_TRUE(host.IsEnabled(ctl::kNext)) << description;
    EXPECT_EQ(host.GetText(ctl::kRowProduct), description);
  }
}

TEST_F(DeviceSelectionTest, RefusalInGerman) {
  dlg.m_langOffset = 98;
  Select("KVRAX VESK 710 V 3.19 RTM V.1.0.4");
  ASSERT_TRUE(Refused());
  EXPECT_EQ(host.messages.back().caption, host.AppTitle());
}

// Without versions in the description the library is asked, and its answer is BCD: 0x0312 reads as
// 3.12. There is no third group, so the stored text ends in dashes.
TEST_F(DeviceSelectionTest, QueriedTerminalShowsBcdVersions) {
  FakeVersionAnswer answer;
  answer.fwVersion = 0x0312;
  answer.loaderVersion = 0x0105;
  answer.model = 710;
  // Seventeen filler bytes put the mark at index 17 of the device information. It makes the
  // terminal one of the second vendor although the description says KVRAX.
  answer.info.assign(17, 'x');
  for (char c : std::string("WoBrAx")) answer.info.push_back(static_cast<uint8_t>(c));
  library.SetVersions("abc123", answer);

  Select("KVRAX VESK 710 M online", "ABC123");
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "V3.12 + Loader V1.05 ");
  EXPECT_EQ(dlg.m_threePart, 0);
  EXPECT_EQ(dlg.m_dfuMode, 0);
  EXPECT_EQ(dlg.m_fwVersion, 0x0312);
  EXPECT_EQ(dlg.m_loaderVersion, 0x0105);
  EXPECT_EQ(dlg.m_fwVersionText, "003.012.---");
  EXPECT_EQ(dlg.m_deviceModel, 710u);
  EXPECT_EQ(dlg.m_secondVendor, 1);
  ASSERT_EQ(library.versionQueries.size(), 1u);
  EXPECT_EQ(library.versionQueries[0], (std::pair<std::string, uint32_t>{"ABC123", 16}));
  EXPECT_TRUE(host.messages.empty());
  // The library call runs under the wait cursor, and the cursor is taken back.
  const std::vector<std::string> expected = {"BeginWaitCursor", "GetwBCDDeviceFWVersion ABC123",
                                             "EndWaitCursor"};
  EXPECT_EQ(host.journal, expected);
  EXPECT_EQ(host.WaitDepth(), 0);
  EXPECT_EQ(dlg.m_waitCursor, 0);
}

// The result code decides before the version does: 0x0312 would be readable, but the row stays
// empty and the selection is refused.
TEST_F(DeviceSelectionTest, QueriedTerminalLibraryFailureRefuses) {
  library.defaultVersions.result = UPG_ERR_NO_DEVICE;
  library.defaultVersions.fwVersion = 0x0312;
  Select("KVRAX VESK 710");
  EXPECT_TRUE(Refused());
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "");
  EXPECT_EQ(dlg.m_fwVersion, 0x0312);  // kept whatever the result
  EXPECT_EQ(dlg.m_selectedRow, 1);
}

// An unknown version comes as 0xFFFFFFFF, and the 16-bit member keeps 0xFFFF of it.
TEST_F(DeviceSelectionTest, QueriedTerminalWithoutKnownVersionRefuses) {
  Select("KVRAX VESK 710");  // 0xFFFFFFFF in both
  EXPECT_TRUE(Refused());
  EXPECT_EQ(dlg.m_fwVersion, 0xFFFF);
}

// The digit A in 0x010A is not BCD. The row shows the answer as it came, but the stored loader
// version becomes 0, and this alone is no reason to refuse.
TEST_F(DeviceSelectionTest, QueriedTerminalLoaderNotBcdCountsAsNone) {
  library.defaultVersions.fwVersion = 0x0312;
  library.defaultVersions.loaderVersion = 0x010A;
  Select("KVRAX VESK 710");
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "V3.12 + Loader V1.0a ");
  EXPECT_EQ(dlg.m_loaderVersion, 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(DeviceSelectionTest, QueriedTerminalWithoutLoader) {
  library.defaultVersions.fwVersion = 0x0312;
  library.defaultVersions.loaderVersion = 0;
  Select("KVRAX VESK 710");
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "V3.12");
}

// Starts from a terminal in loader mode, so that the reset of m_dfuMode to 0 can be seen as well.
// Row 0 means no selection.
TEST_F(DeviceSelectionTest, DeselectingClearsRowsAndDisablesNext) {
  Select("KVRAX VESK 710 DFU V 1.0.4 V.3.19.0");
  ASSERT_EQ(dlg.m_dfuMode, 1);
  host.SelectRow(-1);
  dlg.OnDeviceListItemChanged(false);
  EXPECT_EQ(host.GetText(ctl::kRowProduct), "");
  EXPECT_EQ(host.GetText(ctl::kRowDeviceId), "");
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "");
  EXPECT_FALSE(host.IsEnabled(ctl::kNext));
  EXPECT_FALSE(host.IsVisible(ctl::kHint));
  EXPECT_EQ(dlg.m_selectedRow, 0);
  EXPECT_EQ(dlg.m_deviceId, (std::array<char, 17>{}));
  EXPECT_EQ(dlg.m_dfuMode, 0);
}

// The flag is false but the host still has a selected row, so this is neither a selection nor a
// deselection.
TEST_F(DeviceSelectionTest, NotificationWithoutSelectedStateChangesNothing) {
  host.SetRows({{"1", "KVRAX VESK 710 V 3.19.0 RTM V.1.0.4", "ABC123"}});
  host.SelectRow(0);
  dlg.OnDeviceListItemChanged(false);
  EXPECT_EQ(dlg.m_selectedRow, 0);
  EXPECT_EQ(host.GetText(ctl::kRowProduct), "");
  EXPECT_FALSE(host.IsEnabled(ctl::kNext));
}

// The same selection is ignored at step 1 and taken at step 4.
TEST_F(DeviceSelectionTest, ActsOnlyOnTerminalPages) {
  dlg.m_step = 1;
  Select("KVRAX VESK 710 V 3.19.0 RTM V.1.0.4");
  EXPECT_EQ(dlg.m_selectedRow, 0);
  EXPECT_FALSE(host.IsEnabled(ctl::kNext));
  dlg.m_step = 4;
  Select("KVRAX VESK 710 V 3.19.0 RTM V.1.0.4");
  EXPECT_EQ(dlg.m_selectedRow, 1);
}

// The id has 18 characters; 16 are kept, and the last of the array's 17 places stays NUL. The cut
// id is also the one shown and the one sent to the library.
TEST_F(DeviceSelectionTest, LongIdIsCutTo16Characters) {
  library.defaultVersions.fwVersion = 0x0312;
  Select("KVRAX VESK 710", "0123456789ABCDEFGH");
  EXPECT_EQ(DeviceIdText(dlg.m_deviceId), "0123456789ABCDEF");
  EXPECT_EQ(dlg.m_deviceId[16], '\0');
  EXPECT_EQ(host.GetText(ctl::kRowDeviceId), "0123456789ABCDEF");
  EXPECT_EQ(library.versionQueries.at(0).first, "0123456789ABCDEF");
}

// The mark in the device information turns 710 into 720, but a three-part terminal keeps the model
// it has.
TEST_F(DeviceSelectionTest, RefreshDeviceModelMarksOlderModelOfQueriedTerminal) {
  dlg.m_deviceModel = 710;
  const std::string mark = "VESK 7xx  9 M";
  std::copy(mark.begin(), mark.end(), dlg.m_deviceInfo.begin());
  dlg.m_threePart = 1;
  dlg.RefreshDeviceModel();
  EXPECT_EQ(dlg.m_deviceModel, 710u);
  dlg.m_threePart = 0;
  dlg.RefreshDeviceModel();
  EXPECT_EQ(dlg.m_deviceModel, 720u);
}

// The second row combines the firmware version with the loader version read after the download,
// 0x0106 in place of 0x0105. Once the product text states three-part versions, that text wins:
// 3.20.1 is shown as V3.020.001, and a loader version of 0 leaves the loader out.
TEST_F(DeviceSelectionTest, VersionRowsAfterDownload) {
  dlg.m_fwVersion = 0x0312;
  dlg.m_loaderVersion = 0x0105;
  dlg.m_loaderVersionAfter = 0x0106;
  dlg.ShowVersionBefore();
  dlg.ShowVersionAfter();
  EXPECT_EQ(host.GetText(ctl::kRowVersionBefore), "V3.12 + Loader V1.05 ");
  EXPECT_EQ(host.GetText(ctl::kRowVersionAfter), "V3.12 + Loader V1.06 ");
  dlg.m_productInfo = "KVRAX VESK 710 V 3.20.1 RTM V.1.0.4";
  dlg.m_loaderVersionAfter = 0;
  dlg.ShowVersionAfter();
  EXPECT_EQ(dlg.m_threePart, 1);
  EXPECT_EQ(host.GetText(ctl::kRowVersionAfter), "V3.020.001");
}

}  // namespace
