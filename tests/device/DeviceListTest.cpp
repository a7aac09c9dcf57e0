/*
 * Checks the way from the library's two raw buffers to the rows of the terminal list. Descriptions
 * and ids arrive as parallel runs of NUL-terminated texts, which ReadDeviceListBuffers pairs by
 * position, leaving out loaders that state no versions. The first tests feed it hand-made buffers
 * through Walk; the later ones script a fake library, call FillDeviceList and look at the rows the
 * fake host then holds. The fake's counts of size queries and fills show when the dialog asked
 * again and when it gave up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/DeviceListBuffers.h"
#include "device/EmptyTerminalList.h"
#include "support/FakeDeviceLibrary.h"
#include "support/FakeDialogHost.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using testing_support::FakeDeviceLibrary;
using testing_support::FakeDialogHost;

// Keeps the NULs inside the text and adds none at the end, so a buffer can stop in the middle of a
// text.
std::vector<char> Bytes(const std::string& s) {
  return std::vector<char>(s.begin(), s.end());
}

std::vector<DeviceListRow> Walk(const std::vector<char>& descriptions, const std::vector<char>& ids) {
  return ReadDeviceListBuffers(descriptions.data(), descriptions.size(), ids.data(), ids.size());
}

std::vector<std::string> Ids(const std::vector<DeviceListRow>& rows) {
  std::vector<std::string> ids;
  for (const DeviceListRow& r : rows) ids.push_back(r.id);
  return ids;
}

// The first text names a DFU loader without versions, so it is dropped together with its id A1 and
// the later pairs keep their own ids. The third also says dfu but states v 1.2.3 and stays.
TEST(DeviceListWalk, PairsTextsAndSkipsLoaderWithoutVersions) {
  const auto rows =
      Walk(FakeDeviceLibrary::EncodeList({"VESK 710 DFU", "KVRAX VESK 710", "dfu mode v 1.2.3"}),
           FakeDeviceLibrary::EncodeList({"A1", "B2", "C3"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].description, "KVRAX VESK 710");
  EXPECT_EQ(rows[0].id, "B2");
  EXPECT_EQ(rows[1].description, "dfu mode v 1.2.3");  // as delivered, versions stated
}

TEST(DeviceListWalk, LowerCaseLoaderIsSkippedToo) {
  EXPECT_FALSE(IsOfferedTerminal("vesk 710 dfu"));
  EXPECT_TRUE(IsOfferedTerminal("VESK 710 DFU V 1.0.4 V.3.19.0"));
  EXPECT_TRUE(IsOfferedTerminal("VESK 710"));
}

struct MalformedCase {
  const char* name;
  std::string descriptions;
  std::string ids;
  std::vector<std::string> expectedIds;
};

// Buffers a misbehaving library might leave: every walk stays inside them.
TEST(DeviceListWalk, MalformedBuffersYieldTheReadableRows) {
  // Lengths are given where a NUL lies inside the literal, as std::string would stop at the first
  // one. A NUL before a digit is written \000, since \02 would be a single character. The walk
  // ends when either buffer has no terminated text left: with a\0\0 against three ids, id 1 gets
  // a, id 2 the empty text and id 3 nothing.
  const MalformedCase cases[] = {
      {"well formed", std::string("a\0b\0\0", 5), std::string("1\0002\0\0", 5), {"1", "2"}},
      {"no terminals", std::string("\0", 1), std::string("\0", 1), {}},
      {"empty buffers", "", "", {}},
      {"id not terminated", std::string("a\0b\0\0", 5), std::string("1\0002", 3), {"1"}},
      {"ids without any NUL", std::string("a\0\0", 3), "12345", {}},
      {"description not terminated", std::string("a\0bbb", 5), std::string("1\0002\0\0", 5), {"1"}},
      {"fewer descriptions", std::string("a\0\0", 3), std::string("1\0002\0003\0\0", 7), {"1", "2"}},
      {"more descriptions", std::string("a\0b\0c\0\0", 7), std::string("1\0\0", 3), {"1"}},
      {"no closing empty id", std::string("a\0b\0", 4), std::string("1\0002\0", 4), {"1", "2"}},
      {"descriptions empty", "", std::string("1\0\0", 3), {}},
  };
  for (const MalformedCase& c : cases) {
    EXPECT_EQ(Ids(Walk(Bytes(c.descriptions), Bytes(c.ids))), c.expectedIds) << c.name;
  }
}

// A null pointer counts as an empty buffer even when a length of 10 comes with it, and ids without
// descriptions give no rows.
TEST(DeviceListWalk, NullBuffersYieldNothing) {
  EXPECT_TRUE(ReadDeviceListBuffers(nullptr, 10, nullptr, 10).empty());
  const std::vector<char> ids = FakeDeviceLibrary::EncodeList({"1"});
  EXPECT_TRUE(ReadDeviceListBuffers(nullptr, 0, ids.data(), ids.size()).empty());
}

// The dialog is built on the two fakes, so they are declared before it: members are constructed in
// the order of declaration. A test may change the library afterwards, and the next FillDeviceList
// sees the change.
class FillDeviceListTest : public ::testing::Test {
 protected:
  FakeDialogHost host;
  FakeDeviceLibrary library;
  ZOZIUpgradeDlg dlg{host, library, WizardSettings{}};

  // Column 0 holds the row number, 1 the description and 2 the id.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (const auto& row : host.Rows()) cells.push_back(row.at(column));
    return cells;
  }
};

// The second row is the library's fourth terminal but gets number 2, because skipped loaders use
// up no number. Filling leaves no row selected, hence -1.
TEST_F(FillDeviceListTest, RowsNumberedFromOneCountingInsertedRowsOnly) {
  library.terminals = {{"VESK 710 DFU", "LOADER01"},
                       {"KVRAX VESK 710 M online", "ABC123"},
                       {"vesk 720 dfu", "LOADER02"},
                       {"KVRAX VESK 720", "DEF456"}};
  dlg.FillDeviceList();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"KVRAX VESK 710 M online", "KVRAX VESK 720"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"ABC123", "DEF456"}));
  EXPECT_EQ(host.ListSelectedRow(), -1);
}

TEST_F(FillDeviceListTest, ReplacesEarlierRows) {
  library.terminals = {{"A", "1"}, {"B", "2"}};
  dlg.FillDeviceList();
  library.terminals = {{"C", "3"}};
  dlg.FillDeviceList();
  EXPECT_EQ(Column(2), (std::vector<std::string>{"3"}));
}

// The list may grow between the size query and the fill. The whole pair of calls is then repeated,
// not just the fill, since the old sizes no longer hold: two queries and two fills.
TEST_F(FillDeviceListTest, SizesGrewOnceAsksAgain) {
  library.terminals = {{"KVRAX VESK 710", "ABC123"}};
  library.fillResults = {kErrorMoreData};
  dlg.FillDeviceList();
  EXPECT_EQ(library.sizeQueries, 2);
  EXPECT_EQ(library.fills, 2);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"ABC123"}));
}

// The repeat happens once. A second kErrorMoreData ends the attempt without a message, which keeps
// a steadily changing list from holding the dialog in a loop.
TEST_F(FillDeviceListTest, SizesGrewTwiceLeavesListEmpty) {
  library.terminals = {{"KVRAX VESK 710", "ABC123"}};
  library.fillResults = {kErrorMoreData, kErrorMoreData};
  dlg.FillDeviceList();
  EXPECT_EQ(library.sizeQueries, 2);
  EXPECT_EQ(library.fills, 2);
  EXPECT_TRUE(host.Rows().empty());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FillDeviceListTest, FailuresLeaveListEmptyWithoutMessage) {
  library.terminals = {{"KVRAX VESK 710", "ABC123"}};
  library.sizeQueryResults = {5};
  dlg.FillDeviceList();
  EXPECT_EQ(library.fills, 0);
  // The query count runs over both calls, one from each. A retry after code 31 would bring it to
  // 3.
  library.fillResults = {31};
  dlg.FillDeviceList();
  EXPECT_EQ(library.sizeQueries, 2);  // another code is not retried
  EXPECT_TRUE(host.Rows().empty());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FillDeviceListTest, UnterminatedLibraryBuffersAreReadSafely) {
  // The 28 bytes are 14 for the first text, 1 for its NUL and 13 for a second text without an end.
  // Its id DEF456 is readable, yet the pair is dropped.
  library.rawDescriptions = Bytes(std::string("KVRAX VESK 710\0KVRAX VESK 72", 28));
  library.rawIds = Bytes(std::string("ABC123\0DEF456\0\0", 15));
  dlg.FillDeviceList();
  EXPECT_EQ(Column(2), (std::vector<std::string>{"ABC123"}));
}

TEST_F(FillDeviceListTest, EmptyListsFromLibrary) {
  library.rawDescriptions = std::vector<char>{};
  library.rawIds = std::vector<char>{};
  dlg.FillDeviceList();
  EXPECT_EQ(library.fills, 1);
  EXPECT_TRUE(host.Rows().empty());
}

// The line an empty list shows in itself: in the wizard's language, only on the terminal
// page and only while no row is there.
TEST_F(FillDeviceListTest, AnEmptyListSaysNoTerminalWasFoundInTheWizardsLanguage) {
  struct Case {
    int langOffset;
    int step;
    std::vector<std::pair<std::string, std::string>> terminals;
    std::string expectedStart;
  };
  const Case cases[] = {
      {0, 0, {}, "No terminal found. Check that the terminal is connected by USB"},
      {98, 0, {}, "Kein Gerät gefunden. Prüfen Sie, ob das Gerät per USB angeschlossen"},
      {196, 0, {}, "Aucun appareil trouvé. Vérifiez que l'appareil est connecté par USB"},
      {98, 0, {{"KVRAX VESK 710", "ABC123"}}, ""},
      {98, 0, {{"VESK 710 DFU", "LOADER01"}}, "Kein Gerät gefunden."},  // a loader is no row
      {0, 1, {}, ""},
  };
  for (const Case& c : cases) {
    library.terminals = c.terminals;
    dlg.FillDeviceList();
    const std::string line = EmptyTerminalListText(c.step, host.ListRowCount(), c.langOffset);
    // An empty expectedStart matches whatever the line holds, so the next check is the one that
    // proves the line empty in those cases.
    EXPECT_EQ(line.substr(0, c.expectedStart.size()), c.expectedStart) << c.langOffset << " " << c.step;
    EXPECT_EQ(line.empty(), c.expectedStart.empty()) << c.langOffset << " " << c.step;
  }
}

TEST_F(FillDeviceListTest, ImplausibleSizeIsNotAllocated) {
  // 2u << 20 is 2,097,152 bytes. The size query reports it, and the dialog stops before any fill
  // although the id buffer is tiny.
  library.rawDescriptions = std::vector<char>(2u << 20, 'x');
  library.rawIds = Bytes(std::string("1\0\0", 3));
  dlg.FillDeviceList();
  EXPECT_EQ(library.fills, 0);
  EXPECT_TRUE(host.Rows().empty());
}

}  // namespace
