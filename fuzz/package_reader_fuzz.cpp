// Fuzzes the package reader from a memory buffer. The first byte chooses the input form:
//   even: the rest is a container image as stored, read with ParsePpuCatalog;
//   odd:  the rest is plaintext members separated by "|||" (the catalog first, then
//         files as "name\ncontent"), encrypted into a container first, so the fuzzer
//         reaches the catalog parser and the header readers behind the encryption.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "package/DfuSuffix.h"
#include "package/PackageCipher.h"
#include "package/PackageKeys.h"
#include "package/PackageWriter.h"
#include "package/PartHeader.h"
#include "package/PpuCatalogParser.h"
#include "package/PpuContainer.h"

namespace {

constexpr const char* kPackageName = "fuzz.ppu";

PackageKey FuzzKey() {
  PackageKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  return key;
}

void AppendMember(std::string& image, const std::string& name, std::string_view plain) {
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

std::string ContainerFromPlaintext(std::string_view text) {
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
  image.append(1536, '\0');  // end-of-archive blocks and a trailer
  return image;
}

int TypeRank(const std::string& type) {
  if (type == "Pretreatment") return 0;
  if (type == "Bootloader") return 1;
  FUZZ_CHECK(type == "Firmware");
  return 2;
}

void ReadHeaders(const PpuEntry& entry) {
  PartHeaderInfo header;
  ReadPartHeader(entry.data.data(), entry.data.size(), &header);
  uint16_t fw = 0, loader = 0;
  ReadDownloadVersions(&entry, &fw, &loader);
  FirmwareHeaderFormat(&entry);
  OlderHeaderLoaderWord(entry);
  DfuSuffixCrcMatches(entry.data.data(), entry.data.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPackageKeys(FuzzKey(), "");
  DigestPackageName(kPackageName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string image = (data[0] & 1) ? ContainerFromPlaintext(rest) : std::string(rest);
  std::istringstream stream(image);
  PpuPackage package;
  int64_t signedLength = -1;
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  const int result = ParsePpuCatalog(stream, &package, &signedLength, &reason);
  FUZZ_CHECK(result == 0 || result == PPU_ERR_READ || result == PPU_ERR_NO_MEMORY);
  FUZZ_CHECK(result == 0 || signedLength == 0);
  FUZZ_CHECK(signedLength == 0 || signedLength == static_cast<int64_t>(image.size()) - 512);
  FUZZ_CHECK(stream.tellg() == 0);
  // The installation list holds only known types, pretreatment before bootloader before firmware.
  int rank = 0;
  for (const PpuEntryNode* node = package.entries.get(); node != nullptr; node = node->next.get()) {
    const PpuEntry& entry = *node->entry;
    FUZZ_CHECK(entry.info && entry.info->fileName && *entry.info->fileName == entry.Name());
    FUZZ_CHECK(entry.length() <= image.size());
    const int next = TypeRank(entry.Type());
    FUZZ_CHECK(next >= rank);
    rank = next;
    ReadHeaders(entry);
  }
  return 0;
}
