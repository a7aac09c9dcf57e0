// Why a catalog that decrypts is refused: the JSON parser's own message, and the line and
// column (in characters, from 1) of the byte it stopped at. The library's defaults stay:
// trailing commas and raw control characters in strings are accepted.
#include <gtest/gtest.h>

#include <sstream>

#include "PackageTestKit.h"
#include "package/PpuCatalogParser.h"

namespace {

struct Diagnosed {
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  PpuCatalogError error;
};

Diagnosed Diagnose(const std::string& catalog, const std::string& builtAs = "update.ppu") {
  std::istringstream stream(pkg_test::Container(builtAs, pkg_test::Members(catalog, {})));
  auto package = std::make_unique<PpuPackage>();
  int64_t signedLength = 0;
  Diagnosed d;
  ParsePpuCatalog(stream, package.get(), &signedLength, &d.reason, &d.error);
  return d;
}

class CatalogDiagnosisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pkg_test::UseTestKeys();
    ASSERT_TRUE(DigestPackageName("update.ppu"));
  }
};

TEST_F(CatalogDiagnosisTest, ParserMessageWithLineAndColumn) {
  const struct {
    std::string catalog;
    int line, column;
    std::string message;
  } cases[] = {
      {R"({"a": 1 "b": 2})", 1, 9, R"(Expected , before ")"},
      {"{\"a\":\n  [1, 2,, 3]}", 2, 9, "Unexpected , when seeking value"},
      {"  {\"a\": 1}}", 1, 11, "Trailing garbage: `}`"},
      {R"({"x": 01})", 1, 8, "Unexpected `0` before `1`"},
      {R"({"a":1} // comment)", 1, 9, "Trailing garbage: `/`"},      // comments are off by default
      {R"({"Überblick": 1 2})", 1, 17, "Unexpected `2` in object"},  // the column counts characters
      // The parser ran out of text: the place is the end.
      {R"({"File list": [)", 1, 16, "Unexpected end of text"},
      {"{\"a\":\n\n   \"x", 3, 6, "Unexpected EOF in string"},
      {"", 1, 1, "Unexpected end of text"},
  };
  for (const auto& c : cases) {
    const Diagnosed d = Diagnose(c.catalog);
    EXPECT_EQ(d.reason, PpuLoadStatus::CatalogNotJson) << c.catalog;
    EXPECT_EQ(d.error.line, c.line) << c.catalog;
    EXPECT_EQ(d.error.column, c.column) << c.catalog;
    EXPECT_EQ(d.error.message, c.message) << c.catalog;
    EXPECT_EQ(PpuLoadStatusText(d.reason, d.error), "the catalog decrypts but is not valid JSON: line " +
                                                        std::to_string(c.line) + ", column " +
                                                        std::to_string(c.column) + ": " + c.message);
  }
}

TEST_F(CatalogDiagnosisTest, LibraryDefaultsAcceptTrailingCommasAndRawControlCharacters) {
  for (const std::string catalog : {R"({"Catalog version":"2",})", "{\"Catalog version\":\"2\x01\"}"}) {
    const Diagnosed d = Diagnose(catalog);
    EXPECT_EQ(d.reason, PpuLoadStatus::Accepted) << catalog;
    EXPECT_TRUE(d.error.message.empty());
  }
}

TEST_F(CatalogDiagnosisTest, WrongKeyAndWrongNameAreNotCalledJsonErrors) {
  const std::string catalog = pkg_test::CatalogFor({{"FW", "Firmware"}});
  // Built for another name: only the first 16 bytes are garbled.
  EXPECT_EQ(Diagnose(catalog, "update (1).ppu").reason, PpuLoadStatus::CatalogWrongName);
  // A catalog of one block built for another name: its padding is garbled too.
  EXPECT_EQ(Diagnose("{}", "other.ppu").reason, PpuLoadStatus::CatalogNotDecrypted);
  PackageKey other = pkg_test::TestPackageKey();
  other[5] ^= 0x10;
  SetPackageKeys(other, pkg_test::TestKeyPair().publicKeyPem);
  const Diagnosed wrongKey = Diagnose(catalog);
  EXPECT_EQ(wrongKey.reason, PpuLoadStatus::CatalogNotDecrypted);
  EXPECT_TRUE(wrongKey.error.message.empty());
  EXPECT_EQ(PpuLoadStatusText(wrongKey.reason, wrongKey.error), PpuLoadStatusText(wrongKey.reason));
}

}  // namespace
