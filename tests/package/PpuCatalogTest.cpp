// The catalog parser: schema, matching of members, installation order, rejections.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "PackageTestKit.h"
#include "package/PpuCatalogParser.h"

namespace {

using pkg_test::Bytes;

// The outcome of one parse, with the package it filled. A rejected catalog still gives result 0,
// so tests have to look at signedLength and reason as well.
struct Parsed {
  int result = 0;
  // Starts at -1 so that a parser which never writes it can be told from one that sets 0 for a
  // rejection.
  int64_t signedLength = -1;
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  std::unique_ptr<PpuPackage> package = std::make_unique<PpuPackage>();
  size_t containerSize = 0;

  // Both halves are needed: a rejection such as MemberNotInCatalog leaves result at 0 and shows
  // only in a signedLength of 0.
  bool Accepted() const { return result == 0 && signedLength > 0; }
  // Walks the list from its head, so the names come out in installation order, not in the order of
  // the container.
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const PpuEntryNode* n = package->entries.get(); n != nullptr; n = n->next.get()) {
      names.push_back(n->entry->Name());
    }
    return names;
  }
  // The caller picks one of the catalog's version lists by pointer to member. The catalog must
  // exist, so tests assert Accepted() before they call this.
  std::vector<std::string> Versions(const std::unique_ptr<PpuVersionNode> PpuCatalog::*list) const {
    std::vector<std::string> texts;
    // The get() is needed because unique_ptr offers no ->* operator.
    for (const PpuVersionNode* n = (package->catalog.get()->*list).get(); n != nullptr; n = n->next.get()) {
      texts.push_back(n->text);
    }
    return texts;
  }
};

class PpuCatalogTest : public ::testing::Test {
 protected:
  // Keys and name digest are set through free functions and outlast a test. Setting both before
  // every test undoes what WrongPackageKeyOrNameLeavesNoJson changes.
  void SetUp() override {
    pkg_test::UseTestKeys();
    // This must be the name that the containers are built with, because decryption of the members
    // depends on it.
    ASSERT_TRUE(DigestPackageName("update.ppu"));
  }

  static Parsed Parse(const std::string& container) {
    Parsed p;
    p.containerSize = container.size();
    std::istringstream stream(container);
    p.result = ParsePpuCatalog(stream, p.package.get(), &p.signedLength, &p.reason);
    // tellg() gives -1 on a stream in a failed state, so after a short read this also demands that
    // the parser cleared the error flags before going back to the start.
    EXPECT_EQ(stream.tellg(), 0) << "the stream is rewound";
    return p;
  }
  static Parsed Parse(const std::string& catalog,
                      std::initializer_list<std::pair<std::string, std::vector<uint8_t>>> files) {
    return Parse(pkg_test::Container("update.ppu", pkg_test::Members(catalog, files)));
  }
};

// Pretreatments and bootloaders go in front of earlier ones of their type, firmware goes to the
// end. Step by step: F1; P1 F1; P1 B1 F1; P2 P1 B1 F1; P2 P1 B2 B1 F1; and last F2 behind F1.
TEST_F(PpuCatalogTest, InstallationOrderIsPretreatmentThenBootloaderThenFirmware) {
  const std::string catalog = pkg_test::CatalogFor({{"F1", "Firmware"},
                                                    {"P1", "Pretreatment"},
                                                    {"B1", "Bootloader"},
                                                    {"P2", "Pretreatment"},
                                                    {"B2", "Bootloader"},
                                                    {"F2", "Firmware"}});
  const Parsed p = Parse(catalog, {{"F1", Bytes("f1")},
                                   {"P1", Bytes("p1")},
                                   {"B1", Bytes("b1")},
                                   {"P2", Bytes("p2")},
                                   {"B2", Bytes("b2")},
                                   {"F2", Bytes("f2")}});
  ASSERT_TRUE(p.Accepted()) << PpuLoadStatusText(p.reason);
  EXPECT_EQ(p.Order(), (std::vector<std::string>{"P2", "P1", "B2", "B1", "F1", "F2"}));
  // The signed length leaves out exactly the last 512 bytes of the container.
  EXPECT_EQ(p.signedLength, static_cast<int64_t>(p.containerSize) - 512);
  // Parsing builds the list but does not place the cursor on an entry.
  EXPECT_EQ(p.package->cursor, nullptr);
  // The head of the list is P2, the fourth file in the container. Its data and info must have
  // moved along with it.
  const PpuEntry& first = *p.package->entries->entry;
  EXPECT_EQ(std::string(first.data.begin(), first.data.end()), "p2");
  EXPECT_EQ(first.kind, PPU_ENTRY_FILE);
  EXPECT_EQ(*first.info->fileName, "P2");
  EXPECT_EQ(*first.info->subject, "s");
  // The catalog's own member is kept in catalogEntry and does not appear in the entries list,
  // which holds the six files only.
  EXPECT_EQ(p.package->catalogEntry->kind, PPU_ENTRY_CATALOG);
  EXPECT_EQ(*p.package->catalog->catalogVersion, "2");
  EXPECT_EQ(*p.package->catalog->terminalType, "0x0710");
}

TEST_F(PpuCatalogTest, AddEntryByTypePlacesKnownTypesAndDropsOthers) {
  std::unique_ptr<PpuEntryNode> list;
  // Builds an entry without any container, so that placement is tested alone. strcpy checks no
  // length; the names here are two letters at most.
  auto make = [](const char* name, std::optional<std::string> type) {
    auto e = std::make_unique<PpuEntry>();
    std::strcpy(e->name.data(), name);
    e->info = std::make_unique<PpuFileInfo>();
    e->info->type = std::move(type);
    return e;
  };
  EXPECT_EQ(AddEntryByType(&list, make("B1", "Bootloader")), 0);
  // Types are compared with their exact case, so "firmware" is unknown. A refused entry leaves the
  // list as it was, which the final order shows.
  EXPECT_EQ(AddEntryByType(&list, make("X", "firmware")), PPU_ERR_UNKNOWN_TYPE);
  // A missing type gets the same code as an unknown one.
  EXPECT_EQ(AddEntryByType(&list, make("N", std::nullopt)), PPU_ERR_UNKNOWN_TYPE);
  EXPECT_EQ(AddEntryByType(&list, make("F1", "Firmware")), 0);
  EXPECT_EQ(AddEntryByType(&list, make("P1", "Pretreatment")), 0);
  EXPECT_EQ(AddEntryByType(&list, make("B2", "Bootloader")), 0);
  std::vector<std::string> names;
  for (const PpuEntryNode* n = list.get(); n; n = n->next.get()) names.push_back(n->entry->Name());
  // B2 lands before B1 but behind P1, although P1 was added after B1: a bootloader goes to the
  // front of its own group, not of the list.
  EXPECT_EQ(names, (std::vector<std::string>{"P1", "B2", "B1", "F1"}));
}

TEST_F(PpuCatalogTest, SuffixIsCutWithoutRegardToCaseButNamesMatchExactly) {
  const auto container = [](const char* catalogName) {
    // The catalog's member is called just "c" and is still found, because the parser takes the
    // first member as the catalog whatever its name.
    return pkg_test::Container("update.ppu", {{"c", Bytes(pkg_test::CatalogFor({{catalogName, "Firmware"}}))},
                                              {"FW.BIN.ENC", Bytes("fw")}});
  };
  EXPECT_TRUE(Parse(container("FW.BIN")).Accepted());
  // The member's name becomes "FW.BIN" once ".ENC" is cut. That differs from "fw.bin" only in
  // case, and this is enough for a rejection.
  const Parsed lower = Parse(container("fw.bin"));
  EXPECT_EQ(lower.result, 0);
  EXPECT_EQ(lower.signedLength, 0);
  EXPECT_EQ(lower.reason, PpuLoadStatus::MemberNotInCatalog);
}

// The lookup by name stops at the first matching element and does not mark it as used, so both
// members called FW get the subject "first" and the type Firmware. The Bootloader element is never
// reached.
TEST_F(PpuCatalogTest, RepeatedFileNameTakesTheFirstElement) {
  const std::string catalog = R"({"File list":[{"File name":"FW","Subject":"first","Type":"Firmware"},)"
                              R"({"File name":"FW","Subject":"second","Type":"Bootloader"}]})";
  // Two elements call for two members, so both are read even though they share a name.
  const Parsed p = Parse(catalog, {{"FW", Bytes("a")}, {"FW", Bytes("b")}});
  ASSERT_TRUE(p.Accepted());
  ASSERT_EQ(p.Order().size(), 2u);
  for (const PpuEntryNode* n = p.package->entries.get(); n; n = n->next.get()) {
    EXPECT_EQ(*n->entry->info->subject, "first");
    EXPECT_EQ(n->entry->Type(), "Firmware");
  }
}

TEST_F(PpuCatalogTest, MemberCountFollowsTheFileList) {
  const std::string one = pkg_test::CatalogFor({{"FW", "Firmware"}});
  // Surplus members are never read, even a damaged one.
  std::string surplus = pkg_test::Container("update.ppu", pkg_test::Members(one, {{"FW", Bytes("a")}}));
  // Puts one block of Zs ahead of the last 1536 bytes, where a further header would be looked for.
  // Read as a header, its size field would hold no octal digit and convert to 0, which is a read
  // error. Acceptance therefore shows that reading stopped after the one listed file.
  surplus.insert(surplus.size() - 1536, std::string(512, 'Z'));
  EXPECT_TRUE(Parse(surplus).Accepted());

  const std::string two = pkg_test::CatalogFor({{"FW", "Firmware"}, {"FW2", "Firmware"}});
  // The list names two files and the container has one, so the search for the second finds no
  // member and the package is refused.
  const Parsed missing =
      Parse(pkg_test::Container("update.ppu", pkg_test::Members(two, {{"FW", Bytes("a")}})));
  EXPECT_FALSE(missing.Accepted());
}

TEST_F(PpuCatalogTest, FileListWithoutFirmwareIsRejectedAndAbsentListAccepted) {
  struct Case {
    std::string catalog;
    bool accepted;
    PpuLoadStatus reason;
  };
  // An empty array is still a file list and needs firmware, whereas a list that is absent or no
  // array sets no such demand. The root may even be an array. Text that breaks off, or carries a
  // comment after the object, is no JSON.
  const Case cases[] = {
      {pkg_test::CatalogFor({{"P", "Pretreatment"}}), false, PpuLoadStatus::NoFirmware},
      {pkg_test::CatalogFor({{"P", "firmware"}}), false, PpuLoadStatus::NoFirmware},
      {R"({"File list":[]})", false, PpuLoadStatus::NoFirmware},
      {R"({"Catalog version":"2"})", true, PpuLoadStatus::Accepted},
      {R"({"File list":{"File name":"P"}})", true, PpuLoadStatus::Accepted},  // not an array: ignored
      {R"([1,2])", true, PpuLoadStatus::Accepted},
      {R"({"File list":[)", false, PpuLoadStatus::CatalogNotJson},
      {R"({"a":1} // comment)", false, PpuLoadStatus::CatalogNotJson},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.catalog, {{"P", Bytes("p")}});
    // Every rejection here is reported through the reason, not through the return code.
    EXPECT_EQ(p.result, 0) << c.catalog;
    EXPECT_EQ(p.Accepted(), c.accepted) << c.catalog;
    EXPECT_EQ(p.reason, c.reason) << c.catalog;
    if (c.accepted) {
      // The accepted catalogs list no file, so the member P in the container is not loaded.
      EXPECT_EQ(p.package->entries, nullptr);
    }
  }
}

// N has no type and X an unknown one. Both members are still read, as they stand before FW in the
// container, but their PPU_ERR_UNKNOWN_TYPE does not end the parse.
TEST_F(PpuCatalogTest, FileOfUnknownTypeIsDroppedWhileLoadingGoesOn) {
  const std::string catalog =
      R"({"File list":[{"File name":"N"},{"File name":"X","Type":"Other"},{"File name":"FW","Type":"Firmware"}]})";
  const Parsed p = Parse(catalog, {{"N", Bytes("n")}, {"X", Bytes("x")}, {"FW", Bytes("f")}});
  ASSERT_TRUE(p.Accepted()) << PpuLoadStatusText(p.reason);
  EXPECT_EQ(p.Order(), (std::vector<std::string>{"FW"}));
}

// Each version goes to the head of its list, so 1.10, 1.11 and 1.12 read back as 1.12, 1.11, 1.10.
// The repeated key adds 1.13 to the same list instead of replacing it, and a "Version" repeated
// within one object gives two entries.
TEST_F(PpuCatalogTest, VersionListsHoldReverseDocumentOrderAndCollectRepeats) {
  const std::string catalog = R"({"Terminal information":{
      "Bootloader supported versions":[{"Version":"1.10"},{"Version":"1.11"},{"Version":"1.12"}],
      "Firmware supported versions":[{"Version":"2.0","Version":"2.1"}],
      "Bootloader supported versions":[{"Version":"1.13"}],
      "Alternate pretreatment for bootloader":[{"Version":"0.9"}]}})";
  // No file members are passed: a catalog without a file list is accepted on its own.
  const Parsed p = Parse(catalog, {});
  ASSERT_TRUE(p.Accepted());
  EXPECT_EQ(p.Versions(&PpuCatalog::bootloaderVersions),
            (std::vector<std::string>{"1.13", "1.12", "1.11", "1.10"}));
  EXPECT_EQ(p.Versions(&PpuCatalog::firmwareVersions), (std::vector<std::string>{"2.1", "2.0"}));
  EXPECT_EQ(p.Versions(&PpuCatalog::alternatePretreatmentVersions), (std::vector<std::string>{"0.9"}));
}

TEST_F(PpuCatalogTest, TextsKeepTheLaterValueAndUnknownMembersChangeNothing) {
  // The "File list" inside "Extra" must not be taken for the real one. It is empty, and an empty
  // list lacks the firmware that acceptance requires.
  const std::string catalog = R"({"Catalog version":"1","Catalog version":"2","Extra":{"File list":[]},
      "PPU Header version":"3","DFU files have PPU header":true,
      "Overview":{"Company":"C","Subject":"S","Unknown":1},
      "Terminal information":{"Terminal type":"0710","Other":"x"},
      "File list":[{"File name":"FW","Type":"Firmware","Colour":"red"}]})";
  const Parsed p = Parse(catalog, {{"FW", Bytes("f")}});
  ASSERT_TRUE(p.Accepted());
  const PpuCatalog& c = *p.package->catalog;
  EXPECT_EQ(*c.catalogVersion, "2");
  EXPECT_EQ(*c.ppuHeaderVersion, "3");
  // A JSON true is stored as the number 1; the next test expects 0 when the value is not a
  // boolean.
  EXPECT_EQ(c.dfuFilesHavePpuHeader, 1);
  EXPECT_EQ(*c.company, "C");
  EXPECT_EQ(*c.subject, "S");
  EXPECT_EQ(*c.terminalType, "0710");
  // An absent text stays without a value, which differs from an empty text.
  EXPECT_FALSE(p.package->entries->entry->info->subject.has_value());
}

TEST_F(PpuCatalogTest, ValuesOfAnotherTypeAreIgnoredNotMisread) {
  // Each field gets a value of the wrong JSON type beside a few good ones. Numbers are not turned
  // into text, so 1808 is no terminal type, and a bad element is skipped without spoiling its
  // neighbours: of the three bootloader versions, 1.1 remains.
  const std::string catalog = R"({"Catalog version":2,"PPU Header version":null,
      "DFU files have PPU header":"yes","Overview":"text","Terminal information":{"Terminal type":1808,
      "Bootloader supported versions":["1.0",{"Version":1},{"Version":"1.1"}],
      "Firmware supported versions":{"Version":"9.9"}},
      "File list":[{"File name":5,"Type":"Firmware"},"FW",{"File name":"FW","Type":["Firmware"]},
                   {"File name":"FW2","Type":"Firmware","Subject":false}]})";
  // The container holds four members, as many as the array has elements, so the parse cannot run
  // short whichever elements count.
  const Parsed p =
      Parse(catalog, {{"FW", Bytes("f")}, {"FW2", Bytes("g")}, {"FW", Bytes("f")}, {"FW", Bytes("f")}});
  ASSERT_TRUE(p.Accepted()) << PpuLoadStatusText(p.reason);
  const PpuCatalog& c = *p.package->catalog;
  EXPECT_FALSE(c.catalogVersion || c.ppuHeaderVersion || c.company || c.terminalType);
  EXPECT_EQ(c.dfuFilesHavePpuHeader, 0);
  EXPECT_EQ(p.Versions(&PpuCatalog::bootloaderVersions), (std::vector<std::string>{"1.1"}));
  EXPECT_EQ(c.firmwareVersions, nullptr);
  EXPECT_EQ(p.Order(), (std::vector<std::string>{"FW2"}));  // FW has a "Type" that is no text: dropped
  EXPECT_FALSE(p.package->entries->entry->info->subject.has_value());
}

TEST_F(PpuCatalogTest, WrongPackageKeyOrNameLeavesNoJson) {
  const std::string container = pkg_test::Container(
      "update.ppu", pkg_test::Members(pkg_test::CatalogFor({{"FW", "Firmware"}}), {{"FW", Bytes("f")}}));
  PackageKey other = pkg_test::TestPackageKey();
  // One flipped bit is enough to make a different key. The public key passed below stays the same,
  // so only decryption changes.
  other[0] ^= 1;
  SetPackageKeys(other, pkg_test::TestKeyPair().publicKeyPem);
  EXPECT_EQ(Parse(container).reason, PpuLoadStatus::CatalogNotDecrypted);  // the padding is wrong
  // The right key comes back first, so that the name is the only thing wrong in the second half.
  pkg_test::UseTestKeys();
  ASSERT_TRUE(DigestPackageName("update2.ppu"));
  // The name determines the IV, and in CBC a wrong IV garbles just the first 16 bytes. The padding
  // at the end still holds, which lets the parser tell a renamed package from a wrong key.
  const Parsed renamed = Parse(container);
  EXPECT_EQ(renamed.result, 0);
  EXPECT_EQ(renamed.signedLength, 0);
  EXPECT_EQ(renamed.reason, PpuLoadStatus::CatalogWrongName);  // only the first block is garbled
}

TEST_F(PpuCatalogTest, UnreadableCatalogMemberEndsTheParseWithItsCode) {
  // With 400 bytes there is not even one whole 512-byte header. This failure comes back as a
  // nonzero result, unlike a rejected catalog, and signedLength is still set to 0.
  const Parsed p = Parse(std::string(400, '\0'));
  EXPECT_EQ(p.result, PPU_ERR_READ);
  EXPECT_EQ(p.signedLength, 0);
  EXPECT_EQ(p.reason, PpuLoadStatus::MemberUnreadable);
}

}  // namespace
