// Fuzzes the package reader from a memory buffer. The first byte chooses the input form:
//   even: the rest is a container image as stored, read with ParsePpuCatalog;
//   odd:  the rest is plaintext members separated by "|||" (the catalog first, then
//         files as "name\ncontent"), encrypted into a container first, so the fuzzer
//         reaches the catalog parser and the header readers behind the encryption.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzPackages.h"
#include "package/PpuCatalogParser.h"

namespace {

constexpr const char* kPackageName = "fuzz.ppu";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPackageKeys(fuzz_pkg::FuzzKey(), "");
  DigestPackageName(kPackageName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string image(rest);
  if (data[0] & 1) {
    image = fuzz_pkg::MembersFromPlaintext(rest);
    image.append(1536, '\0');  // end-of-archive blocks and a trailer
  }
  std::istringstream stream(image);
  PpuPackage package;
  int64_t signedLength = -1;
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  const int result = ParsePpuCatalog(stream, &package, &signedLength, &reason);
  FUZZ_CHECK(result == 0 || result == PPU_ERR_READ || result == PPU_ERR_NO_MEMORY);
  FUZZ_CHECK(result == 0 || signedLength == 0);
  FUZZ_CHECK(signedLength == 0 || signedLength == static_cast<int64_t>(image.size()) - 512);
  FUZZ_CHECK(stream.tellg() == 0);
  fuzz_pkg::CheckInstallationList(package, image.size());
  return 0;
}
