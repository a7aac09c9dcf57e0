// Catalog members of another JSON type than the format's are named, in document order; the
// reader passes over them. Unknown members and well-typed catalogs give no note.
#include <gtest/gtest.h>

#include "PackageTestKit.h"
#include "package/CatalogShape.h"

namespace {

// Passes a catalog text as bytes to CatalogShapeNotes and returns its notes, which the test
// compares as whole lists, so wording, order and number must all fit. A note gives the path to the
// member, the type found and the type expected.
std::vector<std::string> Notes(const std::string& catalog) {
  return CatalogShapeNotes(pkg_test::Bytes(catalog));
}

TEST(CatalogShape, MembersOfAnotherTypeAreNamed) {
  // Text that isn't JSON gives no note, while a valid JSON text in place of the object gives one
  // for the whole catalog. Null counts as a wrong type too. Elements are counted from 1: the array
  // ["FW"] in second place is "element 2".
  const struct {
    std::string catalog;
    std::vector<std::string> notes;
  } cases[] = {
      {pkg_test::CatalogFor({{"FW", "Firmware"}}), {}},
      {R"({"Unknown": 1, "Overview": {"Other": 2}})", {}},
      {"not json", {}},
      {R"("text")", {"the catalog is a text, not an object: nothing of it is read"}},
      {R"({"Catalog version": 2, "DFU files have PPU header": "yes", "Overview": {"Company": null}})",
       {"\"Catalog version\" is a number, not a text: ignored",
        "\"DFU files have PPU header\" is a text, not true or false: ignored",
        "\"Overview\" / \"Company\" is null, not a text: ignored"}},
      {R"({"Terminal information": {"Terminal type": 710, "Bootloader supported versions": ["1.2.0"]}})",
       {"\"Terminal information\" / \"Terminal type\" is a number, not a text: ignored",
        "\"Terminal information\" / \"Bootloader supported versions\" element 1 is a text, not an object: "
        "ignored"}},
      {R"({"File list": [{"File name": "FW", "Type": "Firmware"}, ["FW"], {"File name": ["FW"]}]})",
       {"\"File list\" element 2 is an array, not an object: ignored",
        "\"File list\" element 3 / \"File name\" is an array, not a text: ignored"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Notes(c.catalog), c.notes) << c.catalog;
}

}  // namespace
