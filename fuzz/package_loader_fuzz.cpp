// Fuzzes the whole package loader (LoadPpuPackageDetailed) as the wizard calls it: each
// input becomes a file in memory, reached by path, and is signed with an RSA-4096 key
// made once at start, so mutations reach the file checks, the signature check, the
// container and catalog readers and the signed-region check behind the signature.
// The low two bits of the first byte choose the input form:
//   0: the rest is a container as stored (header blocks and ciphertext), signed;
//   1: the rest is plaintext members separated by "|||" (the catalog first, then files
//      as "name\ncontent"), encrypted and signed;
//   2: raw form: the catalog's plaintext, "|||", then every further member as stored
//      (header blocks and ciphertext), so mutations hit the member headers after the
//      first behind a catalog that decrypts; signed;
//   3: the rest is the whole file as stored, its last 512 bytes taken as the signature
//      (never signed here: it must never be accepted).
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzPackages.h"
#include "FuzzSupport.h"
#include "package/PackageLoader.h"
#include "package/PackageSignature.h"

namespace {

// The file's descriptor is moved to a fixed number, so its path, and with it the package
// name whose digest is the IV, are the same in every run and the seeds' ciphertext fits.
constexpr int kFileDescriptor = 1000;

struct Fixture {
  MemoryFile file{"package"};
  std::string path = "/proc/self/fd/" + std::to_string(kFileDescriptor);
  RsaKeyPair keys;
};

Fixture* g_fixture = nullptr;

std::string Signed(std::string image) {
  PackageSigner signer;
  std::array<uint8_t, kSignatureLength> signature{};
  std::string error;
  FUZZ_CHECK(signer.Start(g_fixture->keys.privateKeyPem, &error));
  FUZZ_CHECK(signer.Update(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
  FUZZ_CHECK(signer.Finish(signature.data()));
  image.append(signature.begin(), signature.end());
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_fixture = new Fixture;
  FUZZ_CHECK(dup2(g_fixture->file.Descriptor(), kFileDescriptor) == kFileDescriptor);
  std::string error;
  FUZZ_CHECK(GenerateRsaKeyPair(kPackageKeyBits, &g_fixture->keys, &error));
  SetPackageKeys(fuzz_pkg::FuzzKey(), g_fixture->keys.publicKeyPem);
  // The loader digests the same name again at every load.
  FUZZ_CHECK(DigestPackageName(PackageFileName(g_fixture->path)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int form = data[0] & 3;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file;
  switch (form) {
    case 0: file = Signed(std::string(rest)); break;
    case 1: file = Signed(fuzz_pkg::MembersFromPlaintext(rest)); break;
    case 2: {
      const size_t cut = rest.find("|||");
      std::string image = fuzz_pkg::MembersFromPlaintext(rest.substr(0, cut));
      if (cut != std::string_view::npos) image.append(rest.substr(cut + 3));
      file = Signed(std::move(image));
      break;
    }
    default: file = std::string(rest); break;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  FUZZ_CHECK(::pwrite(kFileDescriptor, bytes, file.size(), 0) == static_cast<ssize_t>(file.size()));
  FUZZ_CHECK(::ftruncate(kFileDescriptor, static_cast<off_t>(file.size())) == 0);

  PpuPackage package;
  const PpuLoadStatus status = LoadPpuPackageDetailed(g_fixture->path, &package);
  if (form == 3) {
    FUZZ_CHECK(status != PpuLoadStatus::Accepted);
  } else {
    // What this target signed always verifies: the signature check and the signed region
    // agree with the signer on every input, however damaged the container behind it.
    FUZZ_CHECK(status != PpuLoadStatus::BadSignature && status != PpuLoadStatus::BadPublicKey);
    FUZZ_CHECK(status != PpuLoadStatus::NoKeys && status != PpuLoadStatus::CannotOpen);
    FUZZ_CHECK(status != PpuLoadStatus::TooShort || file.size() <= kSignatureLength);
  }
  if (status == PpuLoadStatus::Accepted) {
    FUZZ_CHECK(package.catalogEntry != nullptr && package.catalog != nullptr);
    fuzz_pkg::CheckInstallationList(package, file.size());
  }
  return 0;
}
