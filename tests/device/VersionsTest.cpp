#include <gtest/gtest.h>

#include "base/Versions.h"

namespace {

constexpr uint16_t A = kVersionAbsent;

TEST(BcdWords, ValidOnlyWithDecimalNibbles) {
  EXPECT_TRUE(IsBcdWord(0));
  EXPECT_TRUE(IsBcdWord(0x9999));
  EXPECT_TRUE(IsBcdWord(0x0312));
  for (uint16_t bad : {0x0A00, 0xA000, 0x00A0, 0x000A, 0xFFFF, 0x031F}) {
    EXPECT_FALSE(IsBcdWord(bad)) << std::hex << bad;
  }
}

TEST(BcdWords, CompareMajorByteFirst) {
  EXPECT_EQ(CompareBcdWords(0x0312, 0x0400), 1);
  EXPECT_EQ(CompareBcdWords(0x0312, 0x0311), -1);
  EXPECT_EQ(CompareBcdWords(0x0312, 0x0312), 0);
  // A higher minor never outweighs a lower major; bytes are unsigned.
  EXPECT_EQ(CompareBcdWords(0x0400, 0x0399), -1);
  EXPECT_EQ(CompareBcdWords(0x0100, 0x9900), 1);
}

TEST(BcdWords, CompareValidLeavesResultForInvalidWords) {
  int result = 42;
  EXPECT_FALSE(CompareValidBcdWords(0x0312, 0x0A00, &result));
  EXPECT_FALSE(CompareValidBcdWords(0xFFFF, 0x0312, &result));
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(CompareValidBcdWords(0x0312, 0x0400, &result));
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(CompareValidBcdWords(0x0312, 0x0400, nullptr));
}

TEST(BcdWords, ByteValueIsDecimalOfNibbles) {
  EXPECT_EQ(BcdByteValue(0x19), 19u);
  EXPECT_EQ(BcdByteValue(0x1A), 20u);  // a nibble above 9 still yields a number
  EXPECT_EQ(TripleOfBcdWord(0x0319), (VersionTriple{3, 19, A}));
}

struct DottedCase {
  const char* text;
  const char* marker;
  int result;
  uint32_t value;
  int threePart;
};

TEST(ParseDottedVersion, Table) {
  const DottedCase cases[] = {
      {"KVRAX VESK 710 V 1.2.3 RTM", "V ", 0, 0x010203, 1},
      {"V 1.2 RTM", "V ", 0, 0x0102, 0},
      {"V 1.2", "V ", 0, 0x0102, 0},  // ends with the text
      {"V 1.2.3", "V ", 0, 0x010203, 1},
      {"V 255.255.255x", "V ", 0, 0xFFFFFF, 1},
      {"V 1.2.3.4", "V ", 0, 0x010203, 1},  // the third group ends at any non-digit
      {"V.010.020.030 ", "V.", 0, 0x0A141E, 1},
      {"V 1.256.3", "V ", -1, 0, 0},
      {"V 1234.5.6", "V ", -1, 0, 0},
      {"V .1.2", "V ", -1, 0, 0},
      {"V 1..2", "V ", -1, 0, 0},
      {"V 1.2. ", "V ", -1, 0, 0},  // empty third group
      {"V 12 3", "V ", -1, 0, 0},   // one group only
      {"V 1.2.3", "X ", -1, 0, 0},  // marker missing
      {"V 12", "V ", -1, 0, 0},     // too short after the marker
      {"V 1.", "V ", -1, 0, 0},
      {"", "V ", -1, 0, 0},
  };
  for (const DottedCase& c : cases) {
    uint32_t value = 0;
    int threePart = 0;
    EXPECT_EQ(ParseDottedVersion(c.text, c.marker, &value, &threePart), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(threePart, c.threePart) << c.text;
    }
  }
}

TEST(ParseDottedVersion, UsesFirstOccurrenceAndNeedsOutputs) {
  uint32_t value = 0;
  int threePart = 0;
  EXPECT_EQ(ParseDottedVersion("V 1.2.3 V 4.5.6", "V ", &value, &threePart), 0);
  EXPECT_EQ(value, 0x010203u);
  EXPECT_EQ(ParseDottedVersion("V 1.2.3", "V ", nullptr, &threePart), -1);
  EXPECT_EQ(ParseDottedVersion("V 1.2.3", "V ", &value, nullptr), -1);
  EXPECT_EQ(ParseDottedVersion("V 1.2.3", "", &value, &threePart), -1);
}

struct GroupsCase {
  const char* text;
  VersionTriple expected;
};

TEST(ParseVersionGroups, Table) {
  const GroupsCase cases[] = {
      {"1.2", {1, 2, A}},
      {"1.2.3", {1, 2, 3}},
      {"003.012.---", {3, 12, A}},
      {"1..3", {1, A, 3}},
      {"abc", {A, A, A}},
      {"", {A, A, A}},
      {"123", {A, A, A}},                 // no dot: nothing read
      {".5", {A, A, A}},                  // empty major ends the reading
      {"1234.5", {123, 5, A}},            // major cut to three characters
      {"100.100.1000", {100, 100, 100}},  // only the first 11 characters
      {"1.x.3", {1, A, A}},               // a non-digit middle ends without build
      {"1.2.x", {1, 2, A}},
      {"1.2.", {1, 2, A}},
      {"1.2 ", {1, A, A}},  // a blank is not a digit
      {"3.19.0", {3, 19, 0}},
      {"1.2.3.4", {1, 2, A}},    // the last group holds a dot
      {"1.99999", {1, A, A}},    // too large for its place: not read
      {"1.65555.1", {1, A, A}},  // would otherwise wrap onto 1.19.1
  };
  for (const GroupsCase& c : cases) {
    EXPECT_EQ(ParseVersionGroups(c.text), c.expected) << c.text;
  }
}

TEST(TextForms, Table) {
  EXPECT_EQ(FormatVersion3(0x010203), "001.002.003");
  EXPECT_EQ(FormatVersion3(0x0AFFFF03), "255.255.003");  // bits 24 and up are not part of it
  EXPECT_EQ(FormatVersionTriple({3, 19, 0}), "003.019.000");
  EXPECT_EQ(FormatBcdText(0x0312), "003.012.---");
  EXPECT_EQ(FormatBcdText(0x0A12), "00a.012.---");
  EXPECT_EQ(FormatBootloaderText(0x0105), "01.05");
  EXPECT_EQ(FormatVersion3Display(0x010203), "V 1.2.3");
  EXPECT_EQ(FormatBcdDisplay(0x0312), "V3.12 ");
  EXPECT_EQ(FormatBcdDisplay(0x1205), "V12.05 ");
  EXPECT_EQ(FormatDescribedVersionsDisplay(0x030A00, 0x010004), "V 3.10.0 + Loader V 1.0.4");
}

TEST(TextForms, BcdTextReadsBackAsTwoGroups) {
  EXPECT_EQ(ParseVersionGroups(FormatBcdText(0x0319)), TripleOfBcdWord(0x0319));
  EXPECT_EQ(ParseVersionGroups(FormatVersion3(0x031300)), TripleOfVersion3(0x031300));
}

struct DeriveCase {
  const char* productInfo;
  bool threePart;
  const char* text;
};

TEST(DeriveVersionText, Table) {
  const DeriveCase cases[] = {
      {"KVRAX VESK 710 V 3.19.0 RTM", true, "003.019.000"},
      {"KVRAX VESK 710", false, "003.012.---"},              // no "V ": BCD text of the word
      {"kvrax vesk 710 v 3.19.0 rtm", true, "003.019.000"},  // letter case as in the identification
      {"X V 3.19 RTM", false, "003.012.---"},                // two dots needed
      {"X V 3.19.0.1", false, "003.012.---"},
      {"X V .3.19", false, "003.012.---"},
      {"X V 3..19", false, "003.012.---"},
      {"X V 3.19.", false, "003.012.---"},  // build missing
      {"X V 3.19.0a", false, "003.012.---"},
      {"X V 100.100.1000", false, "003.012.---"},  // 12 characters or more
      {"X V 100.100.100", true, "100.100.100"},
      {"X V 10.100.100", true, "010.100.100"},
      {"X V  3.19.0", false, "003.012.---"},  // empty token
      {"X V ", false, "003.012.---"},
      {"V 1.2.3", true, "001.002.003"},
  };
  for (const DeriveCase& c : cases) {
    const TerminalVersionText derived = DeriveVersionText(c.productInfo, 0x0312);
    EXPECT_EQ(derived.threePart, c.threePart) << c.productInfo;
    EXPECT_EQ(derived.text, c.text) << c.productInfo;
  }
}

TEST(VersionLabel, BcdAndThreePart) {
  EXPECT_EQ(FormatVersionLabel(FormatBcdText(0x0312), false, 0x0105), "V3.12 + Loader V1.05 ");
  EXPECT_EQ(FormatVersionLabel(FormatBcdText(0x0312), false, 0), "V3.12");
  EXPECT_EQ(FormatVersionLabel(FormatBcdText(0x0305), false, 0), "V3.05");
  EXPECT_EQ(FormatVersionLabel("003.019.000", true, 0), "V3.019.000");
  // A loader word that is not BCD is shown as read.
  EXPECT_EQ(FormatVersionLabel(FormatBcdText(0x0312), false, 0x010A), "V3.12 + Loader V1.0a ");
}

}  // namespace
