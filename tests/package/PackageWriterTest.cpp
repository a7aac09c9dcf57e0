// The package writer: ustar header blocks, refusals, and nothing half-written left behind.
#include <gtest/gtest.h>

#include <cstring>

#include "PackageTestKit.h"

namespace {

// Checks the writer from two sides: the header block of one member is compared field by field with
// the ustar layout, and whole writes that must fail are checked for their message and for what
// they leave on disk.
TEST(PackageWriter, HeaderBlockIsAValidUstarHeader) {
  char block[512];
  ASSERT_TRUE(MakeMemberHeader("FW.BIN.enc", 1008, block));
  EXPECT_STREQ(block, "FW.BIN.enc");
  // The size is stored as octal text at offset 124, so 1008 is written as 1760.
  EXPECT_EQ(ConvertSizeField(block + 124), 1008);
  EXPECT_EQ(std::string(block + 257, 6), std::string("ustar\0", 6));
  EXPECT_EQ(block[156], '0');
  unsigned sum = 0;
  // The checksum field at 148 to 155 counts as eight spaces in its own sum, as ustar requires.
  for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
  EXPECT_EQ(std::strtoul(block + 148, nullptr, 8), sum);

  ASSERT_TRUE(MakeMemberHeader(std::string(100, 'n'), 1, block));
  EXPECT_EQ(std::string(block, 100), std::string(100, 'n'));  // fills the field, no terminator
  EXPECT_FALSE(MakeMemberHeader(std::string(101, 'n'), 1, block));
}

TEST(PackageWriter, RefusesWhatTheReaderCouldNotTakeAndLeavesNothingBehind) {
  pkg_test::TempDir dir;
  RsaKeyPair small;
  std::string error;
  ASSERT_TRUE(GenerateRsaKeyPair(2048, &small, &error));
  const std::string path = dir / "update.ppu";
  // An existing package stands at the target path, so a writer that truncated it before finding
  // the error would be noticed.
  pkg_test::WriteFile(path, "previous package");
  const struct {
    const char* what;
    std::vector<PpuMemberSource> members;
    std::string privateKey;
    const char* message;
  } cases[] = {
      {"long name",
       {{"c", {1}}, {std::string(101, 'n'), {1}}},
       pkg_test::TestKeyPair().privateKeyPem,
       "100 bytes"},
      {"no members", {}, pkg_test::TestKeyPair().privateKeyPem, "catalog"},
      {"2048-bit key", {{"c", {1}}}, small.privateKeyPem, "4096"},
      {"public key", {{"c", {1}}}, pkg_test::TestKeyPair().publicKeyPem, "private key"},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(WritePpuPackageFile(path, c.members, pkg_test::TestPackageKey(), c.privateKey, &error))
        << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(pkg_test::ReadFile(path), "previous package") << c.what;
  }
  // The one remaining entry is update.ppu itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary file left
  // A missing parent folder is an error; the writer is not expected to create it.
  EXPECT_FALSE(WritePpuPackageFile(dir / "missing/update.ppu", {{"c", {1}}}, pkg_test::TestPackageKey(),
                                   pkg_test::TestKeyPair().privateKeyPem, &error));
}

}  // namespace
