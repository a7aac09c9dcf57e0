#pragma once
// Shared by the package fuzz targets: containers built from plaintext members, and the
// invariants every accepted installation list keeps.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "package/DfuSuffix.h"
#include "package/PackageCipher.h"
#include "package/PackageKeys.h"
#include "package/PackageWriter.h"
#include "package/PartHeader.h"
#include "package/PpuContainer.h"

namespace fuzz_pkg {

inline PackageKey FuzzKey() {
  PackageKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  return key;
}

// One member, encrypted with the fuzz key and the current package IV, padded as stored.
inline void AppendMember(std::string& image, const std::string& name, std::string_view plain) {
  const PackageKey key = FuzzKey();
  const std::vector<uint8_t> cipher =
      EncryptPpuData(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), key.data(), PackageIv());
  char header[512];
  if (cipher.empty() || !MakeMemberHeader(name, cipher.size(), header)) return;
  const size_t start = image.size();
  image.append(header, sizeof header);
  image.append(cipher.begin(), cipher.end());
  image.resize(start + static_cast<size_t>(NextMemberPosition(0, static_cast<int64_t>(cipher.size()))), '\0');
}

// Plaintext members separated by "|||": the catalog first, then files as "name\ncontent".
// The container has no trailer; the caller adds one.
inline std::string MembersFromPlaintext(std::string_view text) {
  std::string image;
  bool first = true;
  while (true) {
    const size_t cut = text.find("|||");
    const std::string_view chunk = text.substr(0, cut);
    if (first) {
      AppendMember(image, "catalog.json.enc", chunk);
      first = false;
    } else {
      const size_t newline = chunk.find('\n');
      const std::string name(chunk.substr(0, std::min<size_t>(newline, 96)));
      AppendMember(image, name + ".enc", newline == std::string_view::npos ? "" : chunk.substr(newline + 1));
    }
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 3);
  }
  return image;
}

inline int TypeRank(const std::string& type) {
  if (type == "Pretreatment") return 0;
  if (type == "Bootloader") return 1;
  FUZZ_CHECK(type == "Firmware");
  return 2;
}

inline void ReadHeaders(const PpuEntry& entry) {
  PartHeaderInfo header;
  ReadPartHeader(entry.data.data(), entry.data.size(), &header);
  uint16_t fw = 0, loader = 0;
  ReadDownloadVersions(&entry, &fw, &loader);
  FirmwareHeaderFormat(&entry);
  OlderHeaderLoaderWord(entry);
  DfuSuffixCrcMatches(entry.data.data(), entry.data.size());
}

// The installation list holds only named files of known types, pretreatment before
// bootloader before firmware, none longer than the file they came from.
inline void CheckInstallationList(const PpuPackage& package, size_t fileSize) {
  int rank = 0;
  for (const PpuEntryNode* node = package.entries.get(); node != nullptr; node = node->next.get()) {
    const PpuEntry& entry = *node->entry;
    FUZZ_CHECK(entry.info && entry.info->fileName && *entry.info->fileName == entry.Name());
    FUZZ_CHECK(entry.length() <= fileSize);
    const int next = TypeRank(entry.Type());
    FUZZ_CHECK(next >= rank);
    rank = next;
    ReadHeaders(entry);
  }
}

}  // namespace fuzz_pkg
