#include "package/PackageLoader.h"

#include <array>
#include <filesystem>
#include <fstream>

#include "package/PackageCipher.h"
#include "package/PackageKeys.h"
#include "package/PackageSignature.h"
#include "package/PpuCatalogParser.h"

namespace {

PpuLoadStatus FromSignatureCheck(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::Verified: return PpuLoadStatus::Accepted;
    case SignatureCheck::BadSignature: return PpuLoadStatus::BadSignature;
    case SignatureCheck::BadPublicKey: return PpuLoadStatus::BadPublicKey;
    case SignatureCheck::ReadFailed: return PpuLoadStatus::CannotOpen;
  }
  return PpuLoadStatus::BadSignature;
}

PpuLoadStatus CheckSignature(std::ifstream& file, uint64_t fileSize) {
  if (fileSize <= kSignatureLength) return PpuLoadStatus::TooShort;
  const uint64_t signedLength = fileSize - kSignatureLength;
  std::array<uint8_t, kSignatureLength> signature{};
  if (!file.seekg(static_cast<std::streamoff>(signedLength)) ||
      !file.read(reinterpret_cast<char*>(signature.data()), signature.size())) {
    return PpuLoadStatus::CannotOpen;
  }
  return FromSignatureCheck(
      VerifyPackageSignature(file, signedLength, signature.data(), PackagePublicKeyPem()));
}

}  // namespace

const char* PpuLoadStatusText(PpuLoadStatus status) {
  switch (status) {
    case PpuLoadStatus::Accepted: return "accepted";
    case PpuLoadStatus::NoPath: return "no package path given";
    case PpuLoadStatus::NoFileName: return "the path names no file";
    case PpuLoadStatus::NoKeys: return "the package key and public key are not configured";
    case PpuLoadStatus::CannotOpen: return "the file cannot be opened or read, or is not a regular file";
    case PpuLoadStatus::TooShort: return "the file is too short to be a package";
    case PpuLoadStatus::BadSignature:
      return "bad signature: the file was changed or was not signed for this public key";
    case PpuLoadStatus::BadPublicKey: return "the configured public key cannot be used";
    case PpuLoadStatus::MemberUnreadable: return "a member is missing or damaged (the file ends early)";
    case PpuLoadStatus::NoMemory: return "not enough memory";
    case PpuLoadStatus::CatalogNotJson:
      return "the catalog does not decrypt: wrong file name (the package was renamed) or wrong package key";
    case PpuLoadStatus::MemberNotInCatalog:
      return "a member is named in no \"File list\" element of the catalog";
    case PpuLoadStatus::NoFirmware: return "bad catalog: its \"File list\" holds no \"Firmware\" file";
    case PpuLoadStatus::CryptoFailure: return "the crypto library failed";
  }
  return "rejected";
}

PpuLoadStatus LoadPpuPackageDetailed(const std::string& path, PpuPackage* package) {
  if (path.empty() || package == nullptr) return PpuLoadStatus::NoPath;
  const std::string name = PackageFileName(path);
  if (name.empty()) return PpuLoadStatus::NoFileName;
  if (!PackageKeysConfigured()) return PpuLoadStatus::NoKeys;
  if (!DigestPackageName(name)) return PpuLoadStatus::CryptoFailure;

  // A FIFO or device would block or never end; only regular files are packages.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return PpuLoadStatus::CannotOpen;
  // Everything below reads through this one open file, so a file put in place of the
  // path meanwhile is never mixed in.
  std::ifstream file(path, std::ios::binary);
  if (!file || !file.seekg(0, std::ios::end)) return PpuLoadStatus::CannotOpen;
  const std::streamoff end = file.tellg();
  if (end < 0) return PpuLoadStatus::CannotOpen;
  const auto fileSize = static_cast<uint64_t>(end);

  const PpuLoadStatus signature = CheckSignature(file, fileSize);
  if (signature != PpuLoadStatus::Accepted) return signature;

  int64_t signedLength = 0;
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  if (ParsePpuCatalog(file, package, &signedLength, &reason) != 0 || signedLength <= 0) {
    return reason == PpuLoadStatus::Accepted ? PpuLoadStatus::MemberUnreadable : reason;
  }
  // The signature was checked over the same region the catalog parser found.
  if (static_cast<uint64_t>(signedLength) != fileSize - kSignatureLength) return PpuLoadStatus::CannotOpen;
  return PpuLoadStatus::Accepted;
}

bool LoadPpuPackage(const std::string& path, PpuPackage* package) {
  return LoadPpuPackageDetailed(path, package) == PpuLoadStatus::Accepted;
}
