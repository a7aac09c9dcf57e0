// Reading one member: positions, size fields, names and the ".enc" suffix.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "PackageTestKit.h"
#include "package/PpuContainer.h"

namespace {

using pkg_test::TestPackageKey;

// A header block whose size field holds exactly the 12 given bytes.
std::string RawHeader(const std::string& name, const std::string& sizeField) {
  // Zero filling ends a shorter name or size field with a terminator. Fields that use their full
  // width have none.
  std::string block(512, '\0');
  std::memcpy(block.data(), name.data(), std::min<size_t>(name.size(), 100));
  // In a tar header the size field starts at offset 124 and is 12 bytes wide; min() keeps longer
  // input from running into the next field.
  std::memcpy(block.data() + 124, sizeField.data(), std::min<size_t>(sizeField.size(), 12));
  return block;
}

class PpuContainerTest : public ::testing::Test {
 protected:
  // ReadPpuEntry decrypts what it reads, so key and name must be set first, even for tests that
  // look only at positions.
  void SetUp() override {
    pkg_test::UseTestKeys();
    ASSERT_TRUE(DigestPackageName("update.ppu"));
  }
};

TEST(PpuContainerPositions, NextHeaderFollowsTarPaddingPlusOneBlockForWholeBlocks) {
  struct Case {
    int64_t position, size, next;
  };
  // The step is the 512-byte header plus (size / 512 + 1) blocks. From 512 with 1000 bytes: 512 +
  // 512 + 2 * 512 = 2048. From 0 with 1024 bytes: 512 + 3 * 512 = 2048, one block more than the
  // data fills.
  for (const Case& c : {Case{512, 1000, 2048}, Case{0, 1024, 2048}, Case{0, 512, 1536}, Case{0, 1, 1024},
                        Case{0, 511, 1024}, Case{0, 513, 1536}}) {
    EXPECT_EQ(NextMemberPosition(c.position, c.size), c.next) << c.position << " + " << c.size;
  }
}

TEST_F(PpuContainerTest, ReadMovesPositionPastPaddingOfTheMember) {
  struct Case {
    int64_t start;
    size_t size;
    int64_t next;
  };
  for (const Case& c : {Case{512, 1000, 2048}, Case{0, 1024, 2048}, Case{0, 16, 1024}}) {
    // Filler ahead of the member shows that the reader goes to the given position and does not
    // read from wherever the stream stands.
    std::string image(static_cast<size_t>(c.start), 'x');
    char sizeField[13];
    // Eleven octal digits and the terminator fill the 12-byte field; 1000 becomes 00000001750.
    std::snprintf(sizeField, sizeof sizeField, "%011zo", c.size);
    image += RawHeader("m", sizeField) + std::string(c.size, 'd') + std::string(4096, '\0');
    std::istringstream stream(image);
    PpuEntry entry;
    // The position goes in as the start of this header and comes back as the start of the next
    // one.
    int64_t position = c.start;
    EXPECT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), 0);
    EXPECT_EQ(position, c.next) << "size " << c.size;
  }
}

TEST_F(PpuContainerTest, SizeFieldIsReadLikeStrtolInBaseEight) {
  struct Case {
    std::string field;
    int expected;  // result of ReadPpuEntry over 1000 data bytes and a trailer
    int64_t converted;
  };
  // Octal 1750 is 512 + 448 + 40 = 1000. Leading blanks and a plus sign are accepted, and the
  // first character that is no octal digit ends the number. A field without digits converts to 0,
  // and a size of 0 is refused like a negative one or one beyond the end of the file.
  const Case cases[] = {
      {std::string("00000001750\0", 12), 0, 1000},
      {"   1750     ", 0, 1000},
      {"+1750", 0, 1000},
      {"000000017509", 0, 1000},  // 12 characters, no terminator: reading stops at the 9
      {"            ", PPU_ERR_READ, 0},
      {std::string(12, '\0'), PPU_ERR_READ, 0},
      {"9", PPU_ERR_READ, 0},
      {"-0000001750", PPU_ERR_READ, -1000},       // negative: refused before any buffer is obtained
      {"77777777777", PPU_ERR_READ, 8589934591},  // far more than the file holds
      {"17777777777", PPU_ERR_READ, 2147483647},
  };
  for (const Case& c : cases) {
    // The conversion is checked apart from the read: it returns even useless values such as -1000
    // unchanged, and ReadPpuEntry is what refuses them.
    EXPECT_EQ(ConvertSizeField(c.field.c_str()), c.converted) << c.field;
    std::istringstream stream(RawHeader("m", c.field) + std::string(1000, 'd') + std::string(512, '\0'));
    PpuEntry entry;
    int64_t position = 0;
    EXPECT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), c.expected) << c.field;
    // A refused member must leave no data behind.
    EXPECT_TRUE(entry.data.empty() || c.expected == 0);
  }
}

TEST_F(PpuContainerTest, FileEndingInsideTheDataOrHeaderIsAReadError) {
  {
    // The header announces octal 1750, which is 1000 bytes, and only 999 follow.
    std::istringstream stream(RawHeader("m", "1750") + std::string(999, 'd'));
    PpuEntry entry;
    int64_t position = 0;
    EXPECT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), PPU_ERR_READ);
  }
  {
    // A header at 512 would need the bytes up to 1024, but the file ends at 700.
    std::istringstream stream(std::string(700, '\0'));
    PpuEntry entry;
    int64_t position = 512;
    EXPECT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), PPU_ERR_READ);
    EXPECT_EQ(position, 512);  // unchanged when the header cannot be read
    EXPECT_EQ(entry.Name(), "");
  }
}

TEST_F(PpuContainerTest, NameOfAHundredCharactersIsKeptWholeAndTerminated) {
  // 100 characters fill the header's name field completely, so it carries no terminator. The entry
  // has to add one in a 101st byte.
  const std::string name(100, 'N');
  // The size "20" is octal for 16, which is one cipher block.
  std::istringstream stream(RawHeader(name, "20") + std::string(16, 'd') + std::string(1024, '\0'));
  PpuEntry entry;
  int64_t position = 0;
  ASSERT_EQ(ReadPpuEntry(stream, PPU_ENTRY_CATALOG, &entry, &position), 0);
  EXPECT_EQ(entry.Name(), name);
  EXPECT_EQ(entry.name[100], '\0');
  EXPECT_EQ(entry.kind, PPU_ENTRY_CATALOG);
}

TEST_F(PpuContainerTest, HeaderChecksumMagicAndTypeFlagAreNotLookedAt) {
  std::string container = pkg_test::Container("update.ppu", {{"a.enc", pkg_test::Bytes("hello")}});
  // The fields are damaged after the container was built, so nothing recomputes the checksum to
  // fit them.
  container[148] ^= 0x55;               // checksum
  container[156] = '5';                 // type flag: directory
  container.replace(257, 6, "XXXXXX");  // magic
  std::istringstream stream(container);
  PpuEntry entry;
  int64_t position = 0;
  ASSERT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), 0);
  EXPECT_EQ(std::string(entry.data.begin(), entry.data.end()), "hello");
  EXPECT_EQ(entry.Name(), "a.enc");  // the suffix is cut by the catalog parser, not here
}

TEST_F(PpuContainerTest, MembersDecryptOnlyUnderTheNameTheyWereBuiltFor) {
  const std::vector<uint8_t> plain = GeneratePayload(1000, 7);
  const std::string container = pkg_test::Container("update.ppu", {{"a.enc", plain}});
  // The names differ only in the case of one letter, which shows that the digest takes the name
  // exactly as written.
  for (const char* name : {"update.ppu", "Update.ppu"}) {
    ASSERT_TRUE(DigestPackageName(name));
    std::istringstream stream(container);
    PpuEntry entry;
    int64_t position = 0;
    ASSERT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), 0);
    // The padding is found and removed even under the wrong name, because it sits in the last
    // block and the IV reaches only the first.
    ASSERT_EQ(entry.length(), 1000u);
    // CBC: a wrong IV spoils the first block only.
    EXPECT_EQ(std::equal(plain.begin(), plain.begin() + 16, entry.data.begin()),
              std::string(name) == "update.ppu");
    EXPECT_TRUE(std::equal(plain.begin() + 16, plain.end(), entry.data.begin() + 16));
  }
}

TEST_F(PpuContainerTest, PiecewiseReadDecryptsLikeTheWholeMemberAtOnce) {
  // Valid members of every size, and garbage whose padding is wrong or whose length is no
  // multiple of 16, across the reader's 1 MiB pieces.
  const PackageKey key = TestPackageKey();
  // One and three full pieces, and 8 or 16 bytes over one piece, put the end of the data on, just
  // after and within a cipher block at the piece boundary.
  for (size_t size : {size_t{16}, size_t{1000}, size_t{1} << 20, (size_t{1} << 20) + 8,
                      (size_t{1} << 20) + 16, size_t{3} << 20}) {
    for (bool valid : {true, false}) {
      std::vector<uint8_t> cipher = GeneratePayload(size, static_cast<uint32_t>(size));
      // The plain length comes out as a multiple of 16, so padding adds a whole block and the
      // cipher is the size rounded up to 16. For 1000 that is 1000 - 16 + 8 = 992 plain bytes and
      // 1008 encrypted; for 16 the plain text is empty.
      if (valid) cipher = EncryptPpuData(cipher.data(), size - 16 + size % 16, key.data(), PackageIv());
      char sizeField[13];
      std::snprintf(sizeField, sizeof sizeField, "%011zo", cipher.size());
      std::istringstream stream(RawHeader("m", sizeField) + std::string(cipher.begin(), cipher.end()) +
                                std::string(1024, '\0'));
      PpuEntry entry;
      int64_t position = 0;
      // Garbage is read with result 0 as well. A failed decryption shows in the data, not in the
      // return code.
      ASSERT_EQ(ReadPpuEntry(stream, PPU_ENTRY_FILE, &entry, &position), 0);
      std::vector<uint8_t> whole(cipher.size());
      // The buffer starts at the cipher's length, which leaves room for the full output, and is
      // then cut to the length that was returned.
      whole.resize(DecryptPpuData(cipher.data(), cipher.size(), key.data(), PackageIv(), whole.data()));
      EXPECT_EQ(entry.data, whole) << size << (valid ? " valid" : " garbage");
    }
  }
}

TEST(PpuDecrypt, BadPaddingYieldsTheUpdateOutputOnly) {
  const PackageKey key = TestPackageKey();
  const uint8_t iv[16] = {};
  const std::vector<uint8_t> plain(40, 'p');
  std::vector<uint8_t> cipher = EncryptPpuData(plain.data(), plain.size(), key.data(), iv);
  // 40 bytes of text take 8 bytes of padding to reach three blocks.
  ASSERT_EQ(cipher.size(), 48u);
  std::vector<uint8_t> out(cipher.size());
  EXPECT_EQ(DecryptPpuData(cipher.data(), cipher.size(), key.data(), iv, out.data()), 40u);
  cipher.resize(40);  // no longer a multiple of 16: the finalisation fails
  // Of 40 bytes, two whole blocks give 32 bytes of output. The remaining 8 are no block and yield
  // nothing.
  EXPECT_EQ(DecryptPpuData(cipher.data(), cipher.size(), key.data(), iv, out.data()), 32u);
  // Without a key the length is 0.
  EXPECT_EQ(DecryptPpuData(cipher.data(), cipher.size(), nullptr, iv, out.data()), 0u);
}

TEST(PpuStripEncSuffix, CutsOnlyAFinalEncWithoutRegardToCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"FW.BIN.ENC", "FW.BIN"},
      {"fw.bin.Enc", "fw.bin"},
      {"fw.bin.enc", "fw.bin"},
      {"fw.enc.bin", "fw.enc.bin"},
      {"fw.encx", "fw.encx"},
      {"fwenc", "fwenc"},
      {".enc", ""},
      {"a.b.enc.enc", "a.b.enc"},
  };
  for (const auto& [in, out] : cases) {
    char name[101] = {};
    // Copies at most 100 characters into a zeroed array of 101, so the name stays terminated.
    std::strncpy(name, in, 100);
    // The suffix is cut in place and once only: "a.b.enc.enc" keeps its first ".enc", and ".enc"
    // alone becomes an empty name.
    StripEncSuffix(name, ".enc");
    EXPECT_STREQ(name, out) << in;
  }
  // A null name is accepted and ignored; a null suffix leaves the name as it was.
  StripEncSuffix(nullptr, ".enc");
  char name[] = "x.enc";
  StripEncSuffix(name, nullptr);
  EXPECT_STREQ(name, "x.enc");
}

}  // namespace
