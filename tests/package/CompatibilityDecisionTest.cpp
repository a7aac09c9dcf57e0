/*
 * Feeds plain values to the functions that decide whether an upgrade package fits a terminal, and
 * compares their verdicts with fixed answers; no dialog or device object takes part. Catalog
 * version, terminal type and target version are checked from tables, where a failing row prints
 * its inputs or its name. The supported-version tests go in two steps: a text, BCD word or
 * three-byte number is turned into a VersionTriple, and that triple is then looked up in a linked
 * list built by compat_test::List.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device/DeviceLibrary.h"
#include "package/Compatibility.h"
#include "package/CompatibilityTestPackages.h"

namespace {

// Fills the third place of a triple read from two numbers, so that 3.19 and 3.19.0 stay different.
constexpr uint16_t A = kVersionAbsent;
constexpr uint32_t kVersioned = 0x00010100;  // byte 2 = 1, kind 1
constexpr uint32_t kOlder = 0x00000010;      // byte 2 = 0
constexpr uint32_t kUnknown = 0x00020100;    // byte 2 = 2

struct CatalogCase {
  // nullopt is a catalog that gives no version, a separate input from the empty text, though both
  // are refused.
  std::optional<std::string> catalogVersion;
  uint32_t headerWord;
  uint32_t expected;
};

// A row passes when the text reads as 2 and byte 2 of the header word is 1. Reading 2 with an
// older header, or 1 with a versioned one, gives the firmware format error. The other refused rows
// give the catalog version error, even 1 with an older header.
TEST(DecideCatalogVersion, Table) {
  const CatalogCase cases[] = {
      {"2", kVersioned, 0},
      {"2.0", kVersioned, 0},
      {"02", kVersioned, 0},
      {" 2", kVersioned, 0},
      {"\t2", kVersioned, 0},
      {"2abc", kVersioned, 0},                       // read up to the first non-digit
      {"0x2", kVersioned, UPG_ERR_CATALOG_VERSION},  // reads as 0
      {"2", kOlder, UPG_ERR_FIRMWARE_FORMAT},
      {"1", kVersioned, UPG_ERR_FIRMWARE_FORMAT},
      {"1", kOlder, UPG_ERR_CATALOG_VERSION},
      {"3", kVersioned, UPG_ERR_CATALOG_VERSION},
      {"3", kOlder, UPG_ERR_CATALOG_VERSION},
      {"", kVersioned, UPG_ERR_CATALOG_VERSION},
      {"-2", kVersioned, UPG_ERR_CATALOG_VERSION},
      {"18446744073709551618", kVersioned, UPG_ERR_CATALOG_VERSION},  // no wrap onto 2
      {std::nullopt, kVersioned, UPG_ERR_CATALOG_VERSION},
      {"2", kUnknown, UPG_ERR_CATALOG_VERSION},                  // a header word of neither header
      {"1", 0xFF000000u | kVersioned, UPG_ERR_FIRMWARE_FORMAT},  // byte 3 is not part of it
  };
  for (const CatalogCase& c : cases) {
    EXPECT_EQ(DecideCatalogVersion(c.catalogVersion, c.headerWord), c.expected)
        << (c.catalogVersion ? "'" + *c.catalogVersion + "'" : "none") << " header " << std::hex
        << c.headerWord;
  }
}

struct TypeCase {
  std::optional<std::string> terminalType;
  uint32_t model;
  bool fits;
};

// The prefix picks the base: 0x2C6 is 512 + 192 + 6 = 710, and 01306 in octal is the same sum. A
// leading zero therefore changes the value, as 0710 is 7 * 64 + 8 = 456. Text after the digits is
// ignored.
TEST(DecideTerminalType, DecimalHexOctalAndTrailingText) {
  const TypeCase cases[] = {
      {"710", 710, true},         {"720", 710, false},         {"0x2C6", 710, true},
      {"0X2c6", 710, true},       {"01306", 710, true},  // octal
      {"0710", 710, false},                              // octal 456
      {"0710", 456, true},        {"710 M online", 710, true}, {"0x2D0zz", 720, true},
      {" 720", 720, true},        {"VESK 710", 710, false},  // no digits first: 0
      {"4294968006", 710, false},                            // 2^32 + 710 does not wrap onto 710
      {std::nullopt, 710, false},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(DecideTerminalType(c.terminalType, c.model), c.fits ? 0u : UPG_ERR_PRODUCT_MISMATCH)
        << (c.terminalType ? *c.terminalType : "none") << " / " << c.model;
  }
}

using compat_test::List;

// A match needs all three places equal, the absent one included. BCD 0x0319 becomes 3, 19, absent,
// while 0x031300 holds the bytes 3, 0x13 = 19 and 0, so each terminal matches just the list
// written in its own form.
TEST(SupportedVersions, TwoNumbersMatchBcdThreeNumbersMatchThreePart) {
  const auto twoNumbers = List({"3.18", "3.19"});
  const auto threeNumbers = List({"3.19.0"});
  const VersionTriple bcd = ParseVersionGroups(FormatBcdText(0x0319));
  const VersionTriple threePart = ThreePartFirmwareTriple(0x031300, "");
  EXPECT_TRUE(IsVersionListed(twoNumbers.get(), bcd));
  EXPECT_FALSE(IsVersionListed(twoNumbers.get(), threePart));
  EXPECT_TRUE(IsVersionListed(threeNumbers.get(), threePart));
  EXPECT_FALSE(IsVersionListed(threeNumbers.get(), bcd));
}

TEST(SupportedVersions, TextsAreReadFromTheirFirst11Characters) {
  // The list text has 12 characters; without the last one it reads 100.100.100, and 0x64 is 100.
  EXPECT_TRUE(IsVersionListed(List({"100.100.1000"}).get(), TripleOfVersion3(0x646464)));
  // "1234.5" reads as 123.5, which is not the BCD terminal at 12.34.
  EXPECT_FALSE(IsVersionListed(List({"1234.5"}).get(), TripleOfBcdWord(0x1234)));
  // The first number stops after three digits, so the 4 belongs to no number and 5 becomes the
  // second one.
  EXPECT_TRUE(IsVersionListed(List({"1234.5"}).get(), VersionTriple{123, 5, A}));
}

// Texts without a leading number give an absent major, just like an empty triple. Were two absent
// majors taken as equal, an unknown terminal would match any unreadable list entry.
TEST(SupportedVersions, AbsentMajorMatchesNothing) {
  const auto unreadable = List({"abc", "", ".1.2", "x.y"});
  EXPECT_FALSE(IsVersionListed(unreadable.get(), VersionTriple{}));
  // A null list is a valid input and means that no version is supported.
  EXPECT_FALSE(IsVersionListed(nullptr, VersionTriple{3, 19, A}));
}

TEST(SupportedVersions, ThreePartTerminalFirmware) {
  // A nonzero number wins over the text; the text is read when the number is 0, as the next check
  // shows.
  EXPECT_EQ(ThreePartFirmwareTriple(0x031300, "001.002.003"), (VersionTriple{3, 19, 0}));
  EXPECT_EQ(ThreePartFirmwareTriple(0, "003.019.000"), (VersionTriple{3, 19, 0}));
  // Neither a number nor a text: nothing to compare, so no supported version can match.
  EXPECT_EQ(ThreePartFirmwareTriple(0, ""), VersionTriple{});
  // An unknown version must not pass for version 0.0.0, even when the list names it.
  EXPECT_FALSE(IsVersionListed(List({"0.0.0", "9999.9999.9999"}).get(), ThreePartFirmwareTriple(0, "")));
}

// The flag picks the source. When true, the three-byte number is split into 1, 0 and 4 and the BCD
// word is ignored; when false, the BCD word is used and the third place stays absent.
TEST(SupportedVersions, TerminalLoader) {
  EXPECT_EQ(TerminalLoaderTriple(true, 0x010004, 0x0999), (VersionTriple{1, 0, 4}));
  EXPECT_EQ(TerminalLoaderTriple(false, 0x010004, 0x0105), (VersionTriple{1, 5, A}));
  // The low byte 0x1A counts as 1 * 10 + 10 = 20.
  EXPECT_EQ(TerminalLoaderTriple(false, 0, 0x011A), (VersionTriple{1, 20, A}));  // nibble above 9
  EXPECT_FALSE(IsVersionListed(List({"1.1A"}).get(), TerminalLoaderTriple(false, 0, 0x011A)));
}

struct TargetCase {
  const char* name;
  // The values in a row are, in order: three-part flag, the two device numbers, the file's
  // firmware version, loader mode, bootloader listed, and the terminal's firmware version.
  TargetVersionInputs in;
  TargetVerdict expected;
};

// Two separate ways lead to a match, both for three-part terminals: equal device numbers, or
// loader mode with a listed bootloader and equal firmware versions. Equal zeros are no device
// number match, and differing numbers do not rule out the loader way, as the last row shows.
TEST(DecideTargetVersion, Table) {
  const TargetCase cases[] = {
      {"same device number",
       {true, 12345, 12345, 0x031300, false, false, 0},
       TargetVerdict::SameDeviceNumber},
      {"other device number", {true, 12345, 12346, 0x031300, false, false, 0}, TargetVerdict::Mismatch},
      {"terminal without number", {true, 0, 0, 0x031300, false, false, 0}, TargetVerdict::Mismatch},
      {"file without firmware", {true, 12345, 12345, 0, false, false, 0}, TargetVerdict::Mismatch},
      {"BCD terminal", {false, 12345, 12345, 0x031300, false, false, 0}, TargetVerdict::Mismatch},
      {"loader at file version",
       {true, 0, 0, 0x031300, true, true, 0x031300},
       TargetVerdict::LoaderAtFileVersion},
      {"loader, bootloader unlisted", {true, 0, 0, 0x031300, true, false, 0x031300}, TargetVerdict::Mismatch},
      {"loader, other firmware", {true, 0, 0, 0x031300, true, true, 0x031200}, TargetVerdict::Mismatch},
      {"firmware mode at file version",
       {true, 0, 0, 0x031300, false, true, 0x031300},
       TargetVerdict::Mismatch},
      {"number differs, loader matches",
       {true, 1, 2, 0x031300, true, true, 0x031300},
       TargetVerdict::LoaderAtFileVersion},
  };
  for (const TargetCase& c : cases) {
    EXPECT_EQ(DecideTargetVersion(c.in), c.expected) << c.name;
  }
}

}  // namespace
