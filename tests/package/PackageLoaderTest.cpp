// Loading whole packages made by the writer: acceptance, the signature over every region,
// renamed files and wrong keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PackageTestKit.h"
#include "package/DfuSuffix.h"
#include "package/PackageLoader.h"

namespace {

using pkg_test::Bytes;

// Checks package loading end to end against files produced by the project's own writer. SetUp
// installs the test keys, WriteStandard puts a signed package with two files into the fixture's
// temporary folder, and Load runs the loader and returns its status. The tests then change bytes,
// the file name, the keys or the catalog and compare that status. The keys are shared state
// outside the fixture, so a test may replace or clear them because SetUp installs them again
// before the next one.
class PackageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { pkg_test::UseTestKeys(); }

  std::string WriteStandard(const std::string& fileName) {
    return pkg_test::WritePackage(
        m_dir, fileName,
        pkg_test::Members(pkg_test::CatalogFor({{"BL.BIN", "Bootloader"}, {"FW.BIN", "Firmware"}}),
                          {{"BL.BIN", m_loader}, {"FW.BIN", m_firmware}}));
  }
  // Runs both entry points on the same path, so a result that differs between the plain and the
  // detailed call fails whichever test asked. Ownership of the package moves into FreePpuPackage,
  // also after a rejected load.
  static PpuLoadStatus Load(const std::string& path) {
    auto package = std::make_unique<PpuPackage>();
    const PpuLoadStatus status = LoadPpuPackageDetailed(path, package.get());
    // The temporary package lives until the end of the full expression, which is long enough for
    // the call that fills it.
    EXPECT_EQ(LoadPpuPackage(path, std::make_unique<PpuPackage>().get()), status == PpuLoadStatus::Accepted);
    FreePpuPackage(std::move(package));
    return status;
  }

  // gtest builds a new fixture for each test, so packages of the same name in different tests lie
  // in different folders.
  pkg_test::TempDir m_dir;
  // The two parts differ in version and payload length, so members that were swapped or mixed up
  // cannot compare equal.
  std::vector<uint8_t> m_loader = pkg_test::SmallPart(0x010000, 300);
  std::vector<uint8_t> m_firmware = pkg_test::SmallPart(0x020304, 5000);
};

TEST_F(PackageLoaderTest, PackageFromTheWriterLoadsWhole) {
  const std::string path = WriteStandard("update.ppu");
  auto package = std::make_unique<PpuPackage>();
  ASSERT_EQ(LoadPpuPackageDetailed(path, package.get()), PpuLoadStatus::Accepted);
  ASSERT_EQ(CountNodes(package->entries.get()), 2);
  EXPECT_EQ(package->entries->entry->Name(), "BL.BIN");
  EXPECT_EQ(package->entries->entry->data, m_loader);
  EXPECT_EQ(package->entries->next->entry->data, m_firmware);
  const std::string file = pkg_test::ReadFile(path);
  // The signature is the last 512 bytes of the file, which is 4096 bits / 8.
  EXPECT_EQ(std::string(package->signature.begin(), package->signature.end()),
            file.substr(file.size() - 512));
  EXPECT_EQ(*package->catalog->catalogVersion, "2");
}

TEST_F(PackageLoaderTest, MembersOfEverySizeAroundTheBlockBoundaryLoad) {
  // Plaintext of 496..511 bytes gives 512 bytes of ciphertext and the extra padding block.
  for (size_t size : {0, 1, 15, 16, 495, 496, 511, 512, 1008, 4096}) {
    // The size is also the second argument, and one package carries the same bytes twice: the
    // second member is found only if the position after the first was computed correctly. For 495
    // bytes the ciphertext is (495 / 16 + 1) * 16 = 496, for 496 bytes it is 512.
    const std::vector<uint8_t> data = GeneratePayload(size, static_cast<uint32_t>(size));
    const std::string path = pkg_test::WritePackage(
        m_dir, "size" + std::to_string(size) + ".ppu",
        pkg_test::Members(pkg_test::CatalogFor({{"A", "Pretreatment"}, {"FW", "Firmware"}}),
                          {{"A", data}, {"FW", data}}));
    auto package = std::make_unique<PpuPackage>();
    ASSERT_TRUE(LoadPpuPackage(path, package.get())) << size;
    EXPECT_EQ(package->entries->entry->data, data) << size;
    EXPECT_EQ(package->entries->next->entry->data, data) << size;
  }
}

TEST_F(PackageLoaderTest, PackageOfManyPiecesLoadsWholeAndEveryPieceIsSigned) {
  // Members that begin and end inside different pieces of the read, the trailer split over two.
  const std::vector<uint8_t> loader = GeneratePayload((1 << 20) + 333, 1);
  const std::vector<uint8_t> firmware = GeneratePayload((2 << 20) - 700, 2);
  const std::string path = pkg_test::WritePackage(
      m_dir, "large.ppu",
      pkg_test::Members(pkg_test::CatalogFor({{"BL.BIN", "Bootloader"}, {"FW.BIN", "Firmware"}}),
                        {{"BL.BIN", loader}, {"FW.BIN", firmware}}));
  const std::string original = pkg_test::ReadFile(path);
  // Guarantees that the offset (3 << 20) - 1 changed further down lies inside the file.
  ASSERT_GT(original.size(), size_t{3} << 20);
  // Both option sets must give the same entries and signature; the suffix CRC is the one expected
  // difference.
  for (const PpuLoadOptions options : {PpuLoadOptions{}, PpuLoadOptions{.suffixCrcs = true}}) {
    auto package = std::make_unique<PpuPackage>();
    ASSERT_EQ(LoadPpuPackageDetailed(path, package.get(), nullptr, options), PpuLoadStatus::Accepted);
    ASSERT_EQ(CountNodes(package->entries.get()), 2);
    EXPECT_EQ(package->entries->entry->data, loader);
    EXPECT_EQ(package->entries->next->entry->data, firmware);
    EXPECT_EQ(std::string(package->signature.begin(), package->signature.end()),
              original.substr(original.size() - 512));
    // Taken only when asked for, and then over all but the last 4 bytes.
    const std::optional<uint32_t> expected =
        options.suffixCrcs ? std::optional(DfuCrc(firmware.data(), firmware.size() - 4)) : std::nullopt;
    EXPECT_EQ(package->entries->next->entry->suffixCrc, expected);
  }
  // One byte in the second MiB, the last byte of the third, and the last byte ahead of the
  // 512-byte trailer.
  for (size_t offset : {size_t{(1 << 20) + 17}, size_t{(3 << 20) - 1}, original.size() - 513}) {
    std::string changed = original;
    changed[offset] = static_cast<char>(changed[offset] ^ 0x40);
    pkg_test::WriteFile(path, changed);
    EXPECT_EQ(Load(path), PpuLoadStatus::BadSignature) << offset;
  }
}

TEST_F(PackageLoaderTest, RenamedPackageNoLongerDecrypts) {
  const std::string path = WriteStandard("update.ppu");
  std::filesystem::rename(path, m_dir / "other.ppu");
  // The file name goes into the encryption of the members. The bytes are unchanged, so the
  // signature still fits, and the status is a different one from that of a wrong package key.
  EXPECT_EQ(Load(m_dir / "other.ppu"), PpuLoadStatus::CatalogWrongName);
  std::filesystem::create_directory(m_dir / "sub");
  std::filesystem::rename(m_dir / "other.ppu", m_dir / "sub/update.ppu");
  EXPECT_EQ(Load(m_dir / "sub/update.ppu"), PpuLoadStatus::Accepted);  // only the name part counts
}

TEST_F(PackageLoaderTest, PathsThatNameNoPackageAreRejectedWithoutReading) {
  EXPECT_EQ(Load(""), PpuLoadStatus::NoPath);
  // The folder does not exist yet, so this status comes from the text of the path and not from the
  // file system.
  EXPECT_EQ(Load(m_dir / "sub/"), PpuLoadStatus::NoFileName);
  EXPECT_EQ(Load(m_dir / "missing.ppu"), PpuLoadStatus::CannotOpen);
  // On POSIX a directory can be opened for reading, so a successful open alone would not lead to
  // this status.
  std::filesystem::create_directory(m_dir / "folder.ppu");
  EXPECT_EQ(Load(m_dir / "folder.ppu"), PpuLoadStatus::CannotOpen);
  ASSERT_EQ(mkfifo((m_dir / "fifo.ppu").c_str(), 0600), 0);
  EXPECT_EQ(Load(m_dir / "fifo.ppu"), PpuLoadStatus::CannotOpen);  // would block a reader
}

TEST_F(PackageLoaderTest, OneChangedByteAnywhereIsRejected) {
  const std::string path = WriteStandard("update.ppu");
  const std::string original = pkg_test::ReadFile(path);
  // Catalog member: header at 0, data from 512. First file's header follows the catalog.
  const size_t catalogCipher =
      (pkg_test::CatalogFor({{"BL.BIN", "Bootloader"}, {"FW.BIN", "Firmware"}}).size() / 16 + 1) * 16;
  // The catalog text is 199 bytes, which gives (199 / 16 + 1) * 16 = 208 bytes of ciphertext.
  // Behind its 512-byte header that ends at 720, and padding to the next 512-byte block puts the
  // following header at 1024.
  const size_t fileHeader = static_cast<size_t>(NextMemberPosition(0, static_cast<int64_t>(catalogCipher)));
  const struct {
    const char* region;
    size_t offset;
  } cases[] = {
      {"catalog header name", 0},
      {"catalog header mtime", 140},
      {"catalog ciphertext", 512 + 3},
      {"catalog padding", 512 + catalogCipher},
      {"file header", fileHeader + 10},
      {"file ciphertext", fileHeader + 512 + 100},
      {"end-of-archive blocks", original.size() - 600},
      {"trailer first byte", original.size() - 512},
      {"trailer last byte", original.size() - 1},
  };
  for (const auto& c : cases) {
    std::string changed = original;
    changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x01);
    pkg_test::WriteFile(path, changed);
    // The status is BadSignature even where the change also damages the catalog or a header, so
    // the signature verdict takes precedence over what those parts contain.
    EXPECT_EQ(Load(path), PpuLoadStatus::BadSignature) << c.region;
  }
  // Loading the restored bytes shows that the changed byte caused the rejections, not the
  // rewriting of the file or something left over from a failed load.
  pkg_test::WriteFile(path, original);
  EXPECT_EQ(Load(path), PpuLoadStatus::Accepted);
}

TEST_F(PackageLoaderTest, FilesTooShortForATrailerAreRejected) {
  // A file of exactly 512 bytes could hold a trailer but nothing that it signs, so it still counts
  // as too short.
  for (size_t size : {0, 100, 511, 512}) {
    pkg_test::WriteFile(m_dir / "short.ppu", std::string(size, 'x'));
    EXPECT_EQ(Load(m_dir / "short.ppu"), PpuLoadStatus::TooShort) << size;
  }
}

TEST_F(PackageLoaderTest, WrongKeysAreRejectedWithTheirReason) {
  const std::string path = WriteStandard("update.ppu");
  PackageKey otherKey = pkg_test::TestPackageKey();
  // Changes one bit of the last key byte, 0xBF to 0x3F.
  otherKey[31] ^= 0x80;
  SetPackageKeys(otherKey, pkg_test::TestKeyPair().publicKeyPem);
  // The signature covers the encrypted bytes, so it still verifies with the right public key and
  // the failure shows up at decryption.
  EXPECT_EQ(Load(path), PpuLoadStatus::CatalogNotDecrypted);

  RsaKeyPair other;
  std::string error;
  ASSERT_TRUE(GenerateRsaKeyPair(kPackageKeyBits, &other, &error)) << error;
  // A well-formed key of the right size that did not sign this package; text that is no key at all
  // gets its own status below.
  SetPackageKeys(pkg_test::TestPackageKey(), other.publicKeyPem);
  EXPECT_EQ(Load(path), PpuLoadStatus::BadSignature);
  SetPackageKeys(pkg_test::TestPackageKey(), "not a key");
  EXPECT_EQ(Load(path), PpuLoadStatus::BadPublicKey);
  ClearPackageKeys();
  EXPECT_EQ(Load(path), PpuLoadStatus::NoKeys);
}

TEST_F(PackageLoaderTest, SignedPackageWithABadCatalogIsStillRejected) {
  // WritePackage signs these with the matching key, so each status comes from the content checks.
  // The cases are a catalog without a firmware file, a member name that differs only in case, a
  // listed file that has no member, and JSON that breaks off.
  const struct {
    std::string catalog;
    std::vector<PpuMemberSource> files;
    PpuLoadStatus reason;
  } cases[] = {
      {pkg_test::CatalogFor({{"BL.BIN", "Bootloader"}}),
       {{"BL.BIN.enc", m_loader}},
       PpuLoadStatus::NoFirmware},
      {pkg_test::CatalogFor({{"FW.BIN", "Firmware"}}),
       {{"fw.bin.enc", m_firmware}},
       PpuLoadStatus::MemberNotInCatalog},
      {pkg_test::CatalogFor({{"FW.BIN", "Firmware"}, {"X", "Firmware"}}),
       {{"FW.BIN.enc", m_firmware}},
       PpuLoadStatus::MemberUnreadable},
      {"{\"File list\": [", {}, PpuLoadStatus::CatalogNotJson},
  };
  for (const auto& c : cases) {
    // Built by hand because the names in the table already end in ".enc", which Members would
    // append again.
    std::vector<PpuMemberSource> members{{"catalog.json.enc", Bytes(c.catalog)}};
    members.insert(members.end(), c.files.begin(), c.files.end());
    EXPECT_EQ(Load(pkg_test::WritePackage(m_dir, "bad.ppu", members)), c.reason) << c.catalog;
  }
}

}  // namespace
