// The DFU file suffix: CRC check values from the DFU specification's usage, round trips.
#include <gtest/gtest.h>

#include <cstring>

#include "package/DfuSuffix.h"

namespace {

// The DFU checksum leaves out the final inversion of the common CRC-32: the value here is the
// complement of the well-known 0xCBF43926, and empty input returns the start value.
TEST(DfuSuffix, CrcCheckValues) {
  const char* digits = "123456789";
  EXPECT_EQ(DfuCrc(reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0x340BC6D9u);
  EXPECT_EQ(DfuCrc(nullptr, 0), 0xFFFFFFFFu);
}

TEST(DfuSuffix, EmptyPayloadWithDefaultSuffix) {
  std::vector<uint8_t> file;
  AppendDfuSuffix(file, 0xFFFF, 0xFFFF, 0xFFFF);
  // Numbers are stored low byte first: 00 01 is DFU version 0x0100, then come "UFD", the suffix
  // length 16 and the checksum 0x887BF1E1.
  const std::vector<uint8_t> expected = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x01,
                                         0x55, 0x46, 0x44, 0x10, 0xe1, 0xf1, 0x7b, 0x88};
  EXPECT_EQ(file, expected);
  EXPECT_TRUE(DfuSuffixCrcMatches(file.data(), file.size()));
}

TEST(DfuSuffix, ReadsFieldsAndDetectsDamage) {
  std::vector<uint8_t> file = {'a', 'b', 'c'};
  AppendDfuSuffix(file, 0x0312, 0x0042, 0x2AB7);
  const std::optional<DfuSuffix> suffix = ReadDfuSuffix(file.data(), file.size());
  ASSERT_TRUE(suffix);
  EXPECT_EQ(suffix->bcdDevice, 0x0312);
  EXPECT_EQ(suffix->idProduct, 0x0042);
  EXPECT_EQ(suffix->idVendor, 0x2AB7);
  EXPECT_EQ(suffix->bcdDFU, 0x0100);
  EXPECT_TRUE(DfuSuffixCrcMatches(file.data(), file.size()));
  // Changes one bit in each byte the checksum covers, the 3 of payload and the first 12 of the
  // suffix, and stops before the stored checksum.
  for (size_t i = 0; i + 4 < file.size(); ++i) {
    std::vector<uint8_t> changed = file;
    changed[i] ^= 0x10;
    EXPECT_FALSE(DfuSuffixCrcMatches(changed.data(), changed.size())) << i;
  }
  // One byte less than a suffix needs.
  EXPECT_FALSE(ReadDfuSuffix(file.data(), 15));
  file[file.size() - 8] = 'X';  // signature "UFD" broken
  EXPECT_FALSE(ReadDfuSuffix(file.data(), file.size()));
}

}  // namespace
