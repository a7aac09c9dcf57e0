#pragma once
// Keys, temporary folders and small packages for the package tests. The RSA key pair is
// made once per test program (RSA-4096 generation takes about a second).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "package/PackageCipher.h"
#include "package/PackageKeys.h"
#include "package/PackageSignature.h"
#include "package/PackageWriter.h"
#include "package/PartBuilder.h"
#include "package/PpuContainer.h"

namespace pkg_test {

inline const RsaKeyPair& TestKeyPair() {
  static const RsaKeyPair pair = [] {
    RsaKeyPair made;
    std::string error;
    if (!GenerateRsaKeyPair(kPackageKeyBits, &made, &error)) ADD_FAILURE() << error;
    return made;
  }();
  return pair;
}

inline PackageKey TestPackageKey() {
  PackageKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  return key;
}

inline void UseTestKeys() {
  SetPackageKeys(TestPackageKey(), TestKeyPair().publicKeyPem);
}

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("ZOZI_TEST_TMP");
    std::filesystem::path root = base != nullptr ? base : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "pkgXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A catalog with catalog version 2 and one "File list" element per (file name, type).
inline std::string CatalogFor(std::initializer_list<std::pair<const char*, const char*>> files) {
  std::string list;
  for (const auto& [name, type] : files) {
    if (!list.empty()) list += ",";
    list += std::string(R"({"Subject":"s","File name":")") + name + R"(","Type":")" + type + R"("})";
  }
  return R"({"Catalog version":"2","Terminal information":{"Terminal type":"0x0710"},"File list":[)" + list +
         "]}";
}

// A download file with a versioned header of kind 2 and a small payload.
inline std::vector<uint8_t> SmallPart(uint32_t fwVersion = 0x010203, size_t payload = 100) {
  PartSpec spec;
  spec.fwVersion = fwVersion;
  spec.payload = GeneratePayload(payload, fwVersion);
  std::vector<uint8_t> file;
  std::string error;
  if (!BuildDownloadFile(spec, &file, &error)) ADD_FAILURE() << error;
  return file;
}

// Members: the catalog first, then each file as "<name>.enc".
inline std::vector<PpuMemberSource> Members(
    const std::string& catalog, std::initializer_list<std::pair<std::string, std::vector<uint8_t>>> files) {
  std::vector<PpuMemberSource> members{{"catalog.json.enc", Bytes(catalog)}};
  for (const auto& [name, data] : files) members.push_back({name + ".enc", data});
  return members;
}

inline std::string WritePackage(const TempDir& dir, const std::string& fileName,
                                const std::vector<PpuMemberSource>& members) {
  const std::string path = dir / fileName;
  std::string error;
  EXPECT_TRUE(WritePpuPackageFile(path, members, TestPackageKey(), TestKeyPair().privateKeyPem, &error))
      << error;
  return path;
}

// A container image in memory, encrypted for `packageName` with the test key; the
// signature trailer is zeros. For reader tests that need no signature.
inline std::string Container(const std::string& packageName, const std::vector<PpuMemberSource>& members) {
  const std::optional<NameDigest> digest = ComputeNameDigest(packageName);
  const PackageKey key = TestPackageKey();
  std::string out;
  for (const PpuMemberSource& member : members) {
    const std::vector<uint8_t> cipher =
        EncryptPpuData(member.data.data(), member.data.size(), key.data(), digest->data());
    char header[512];
    EXPECT_TRUE(MakeMemberHeader(member.name, cipher.size(), header));
    const size_t start = out.size();
    out.append(header, 512);
    out.append(cipher.begin(), cipher.end());
    out.resize(start + static_cast<size_t>(NextMemberPosition(0, static_cast<int64_t>(cipher.size()))), '\0');
  }
  out.append(1024 + 512, '\0');
  return out;
}

}  // namespace pkg_test
