// The one-pass reader: members taken from pieces of the file give the same package, and
// the same reason for a rejection, as the reader that seeks member by member.
#include <gtest/gtest.h>

#include <sstream>

#include "PackageTestKit.h"
#include "package/DfuSuffix.h"
#include "package/PpuCatalogParser.h"

namespace {

using pkg_test::Bytes;

// What a parse yields, side by side for both readers.
struct Outcome {
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> data;
  std::string catalogText;

  // Copies everything out of the package, so an Outcome stays valid after the package is gone.
  explicit Outcome(PpuLoadStatus r, const PpuPackage& package) : reason(r) {
    // There may be no catalog entry, for instance when the first member cannot be read; the text
    // then stays empty.
    if (package.catalogEntry)
      catalogText.assign(package.catalogEntry->data.begin(), package.catalogEntry->data.end());
    for (const PpuEntryNode* n = package.entries.get(); n != nullptr; n = n->next.get()) {
      names.push_back(n->entry->Name());
      data.push_back(n->entry->data);
    }
  }
  // Compares reason, names, data and catalog text, so a difference in order or in a single
  // decrypted byte counts.
  bool operator==(const Outcome&) const = default;
};

Outcome BySeeking(const std::string& image) {
  PpuPackage package;
  std::istringstream stream(image);
  int64_t signedLength = 0;
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  // The seeking parser can fail with the reason still at Accepted. That is mapped to
  // MemberUnreadable, so a failed parse never compares as accepted.
  if (ParsePpuCatalog(stream, &package, &signedLength, &reason) != 0 || signedLength <= 0) {
    if (reason == PpuLoadStatus::Accepted) reason = PpuLoadStatus::MemberUnreadable;
  }
  return Outcome(reason, package);
}

Outcome InPieces(const std::string& image, size_t piece) {
  // The reader is told the full size at the start, before it has seen a byte.
  PpuContainerStream stream(image.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  // The piece size must not be 0, or the loop would not advance. The last piece is cut to what
  // remains: 1536 bytes in pieces of 1000 are fed as 1000 and 536.
  for (size_t at = 0; at < image.size(); at += piece)
    stream.Feed(bytes + at, std::min(piece, image.size() - at));
  PpuPackage package;
  // Take() hands over the members once all pieces are fed, and the catalog is parsed only then.
  const PpuLoadStatus reason = ParsePpuCatalogMembers(stream.Take(), &package);
  return Outcome(reason, package);
}

class PpuContainerStreamTest : public ::testing::Test {
 protected:
  // Key and name must be set before any piece is fed, as the members are encrypted under both.
  void SetUp() override {
    pkg_test::UseTestKeys();
    ASSERT_TRUE(DigestPackageName("update.ppu"));
  }
};

TEST_F(PpuContainerStreamTest, AnyPieceSizeGivesWhatTheSeekingReaderGives) {
  const std::vector<uint8_t> large = GeneratePayload(300000, 7);  // spans several pieces
  const std::string catalog = pkg_test::CatalogFor(
      {{"FW", "Firmware"}, {"BL", "Bootloader"}, {"PT", "Pretreatment"}, {"X", "Firmware"}});
  // Besides whole packages the cases cover surplus, missing and unlisted members, bad JSON and an
  // image cut at 200000 bytes, inside the 300000 bytes of FW.
  const struct {
    const char* what;
    std::string image;
  } cases[] = {
      {"whole package, members in another order than the list",
       pkg_test::Container(
           "update.ppu",
           pkg_test::Members(catalog, {{"FW", large}, {"PT", Bytes("p")}, {"BL", Bytes("b")}, {"X", {}}}))},
      {"more members than the list names",
       pkg_test::Container("update.ppu", pkg_test::Members(pkg_test::CatalogFor({{"FW", "Firmware"}}),
                                                           {{"FW", large}, {"SURPLUS", large}}))},
      {"fewer members than the list names",
       pkg_test::Container("update.ppu", pkg_test::Members(catalog, {{"FW", Bytes("f")}}))},
      {"member in no list element",
       pkg_test::Container("update.ppu", pkg_test::Members(catalog, {{"OTHER", Bytes("o")}}))},
      {"catalog that is no JSON", pkg_test::Container("update.ppu", pkg_test::Members("{", {}))},
      {"ends inside a member",
       pkg_test::Container("update.ppu", pkg_test::Members(catalog, {{"FW", large}})).substr(0, 200000)},
      {"nothing but a trailer", std::string(512, '\0')},
  };
  for (const auto& c : cases) {
    const Outcome expected = BySeeking(c.image);
    // Pieces of 1 and 7 bytes split headers, size fields and cipher blocks; 512 matches the header
    // blocks; the last size feeds the image whole.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{512}, size_t{4096}, size_t{262144}, c.image.size()}) {
      EXPECT_TRUE(InPieces(c.image, piece) == expected) << c.what << ", pieces of " << piece;
    }
  }
  // Pins the order itself, as two readers that were wrong in the same way would still agree. FW,
  // PT, BL, X in the container become PT, BL, FW, X.
  EXPECT_EQ(BySeeking(cases[0].image).names, (std::vector<std::string>{"PT", "BL", "FW", "X"}));
}

TEST_F(PpuContainerStreamTest, SuffixCrcsTakenPieceByPieceCoverAllButTheLastFourBytes) {
  // 0 and 3 are shorter than the four bytes left out, 4 leaves nothing to sum and 5 a single byte.
  // 16 and 17 lie at the edge of a cipher block, and 300000 spans pieces.
  const std::vector<size_t> sizes{0, 3, 4, 5, 16, 17, 300000};
  std::string catalog = "{\"Catalog version\":\"2\",\"File list\":[";
  std::vector<PpuMemberSource> members{{"catalog.json.enc", {}}};
  for (size_t size : sizes) {
    const std::string name = "F" + std::to_string(size);
    // The comma is left out for size 0 only, so 0 has to stay first in sizes for the JSON to be
    // valid.
    catalog +=
        (size == 0 ? "{" : ",{") + std::string("\"File name\":\"") + name + "\",\"Type\":\"Firmware\"}";
    members.push_back({name + ".enc", GeneratePayload(size, static_cast<uint32_t>(size))});
  }
  // The catalog's text is complete only after the loop, but its slot was reserved at the front
  // because the first member is read as the catalog.
  members[0].data = Bytes(catalog + "]}");
  const std::string image = pkg_test::Container("update.ppu", members);
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, image.size()}) {
    // The second argument is passed only here, where suffixCrc is looked at.
    PpuContainerStream stream(image.size(), true);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    for (size_t at = 0; at < image.size(); at += piece)
      stream.Feed(bytes + at, std::min(piece, image.size() - at));
    const PpuReadMembers members = stream.Take();
    // One more than the sizes, because the catalog is among the entries too; its CRC is checked
    // like the others.
    ASSERT_EQ(members.entries.size(), sizes.size() + 1);
    for (const auto& entry : members.entries) {
      const std::vector<uint8_t>& data = entry->data;
      // The last four bytes of a DFU file hold the CRC itself. Data shorter than that is summed
      // over length 0, since size() - 4 is unsigned and would wrap round to a huge length.
      EXPECT_EQ(entry->suffixCrc, DfuCrc(data.data(), data.size() < 4 ? 0 : data.size() - 4))
          << entry->Name() << " (" << data.size() << " bytes), pieces of " << piece;
    }
  }
}

}  // namespace
