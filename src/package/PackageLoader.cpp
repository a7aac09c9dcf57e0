#include "package/PackageLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "package/DfuSuffix.h"
#include "package/FileDigest.h"
#include "package/PackageCipher.h"
#include "package/PackageKeys.h"
#include "package/PackageSignature.h"
#include "package/PieceRing.h"
#include "package/PpuCatalogParser.h"
#include "package/PpuContainerStream.h"

namespace {

// Closes the package file on every way out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

// Reads the file once, from its start. The signature digest of every byte before the trailer
// runs on the helper thread; the calling thread reads, keeps the trailer and decrypts the
// members from the same pieces. False when the file cannot be read whole or the digest
// failed.
bool ReadPackageOnce(int fd, uint64_t size, PackageVerifier& verifier, PpuContainerStream& members,
                     std::array<uint8_t, kSignatureLength>& trailer, Sha256Digest& fileDigest,
                     PieceRingShape shape) {
  const uint64_t signedLength = size - kSignatureLength;
  const auto digest = [&](const uint8_t* data, size_t length, uint64_t offset) {
    if (offset >= signedLength) return true;
    return verifier.Update(data, static_cast<size_t>(std::min<uint64_t>(length, signedLength - offset)));
  };
  const auto decrypt = [&](const uint8_t* data, size_t length, uint64_t offset) {
    if (offset + length > signedLength) {
      const uint64_t from = std::max(offset, signedLength);
      std::copy(data + (from - offset), data + length, trailer.begin() + (from - signedLength));
    }
    members.Feed(data, length);
    // The whole file's SHA-256 names the package in the history; the calling thread has the
    // time for it while the helper thread computes the signature digest.
    return fileDigest.Update(data, length);
  };
  return ReadFileInPieces(fd, size, digest, decrypt, shape);
}

}  // namespace

namespace {

// A whole file that ends in a DFU suffix whose CRC matches: a download file. A package ends in
// its signature, which matches both only by a chance of far below one in 2^32.
bool IsDownloadFile(int fd, uint64_t fileSize) {
  constexpr uint64_t kLargestPart = 64ull * 1024 * 1024;
  std::array<uint8_t, kDfuSuffixLength> tail{};
  if (fileSize < kDfuSuffixLength || fileSize > kLargestPart) return false;
  if (::pread(fd, tail.data(), tail.size(), static_cast<off_t>(fileSize - tail.size())) !=
      static_cast<ssize_t>(tail.size()))
    return false;
  if (!ReadDfuSuffix(tail.data(), tail.size())) return false;
  std::vector<uint8_t> bytes(fileSize);
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return false;
  return DfuSuffixCrcMatches(bytes.data(), bytes.size());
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
    case PpuLoadStatus::DownloadFile:
      return "this is a download file (a part with its DFU suffix), not an update package: give the .ppu "
             "package the part came in";
    case PpuLoadStatus::BadSignature:
      return "bad signature: the file was changed or was not signed for this public key";
    case PpuLoadStatus::BadPublicKey: return "the configured public key cannot be used";
    case PpuLoadStatus::MemberUnreadable: return "a member is missing or damaged (the file ends early)";
    case PpuLoadStatus::NoMemory: return "not enough memory";
    case PpuLoadStatus::CatalogNotDecrypted:
      return "the catalog does not decrypt: wrong package key (or wrong file name)";
    case PpuLoadStatus::CatalogWrongName:
      return "wrong file name: the package was renamed after it was built (its catalog decrypts except "
             "for the first 16 bytes)";
    case PpuLoadStatus::CatalogNotJson: return "the catalog decrypts but is not valid JSON";
    case PpuLoadStatus::MemberNotInCatalog:
      return "a member is named in no \"File list\" element of the catalog";
    case PpuLoadStatus::NoFirmware: return "bad catalog: its \"File list\" holds no \"Firmware\" file";
    case PpuLoadStatus::CryptoFailure: return "the crypto library failed";
  }
  return "rejected";
}

std::string PpuCatalogErrorText(const PpuCatalogError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
         error.message;
}

std::string PpuLoadStatusText(PpuLoadStatus status, const PpuCatalogError& error) {
  std::string text = PpuLoadStatusText(status);
  if (status != PpuLoadStatus::CatalogNotJson || error.message.empty()) return text;
  return text + ": " + PpuCatalogErrorText(error);
}

PpuLoadStatus LoadPpuPackageDetailed(const std::string& path, PpuPackage* package,
                                     PpuCatalogError* catalogError, PpuLoadOptions options) {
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
  FileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat status {};
  if (file.fd < 0 || fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
    return PpuLoadStatus::CannotOpen;
  const auto fileSize = static_cast<uint64_t>(status.st_size);
  if (fileSize <= kSignatureLength) return PpuLoadStatus::TooShort;
  // A part given in place of its package: named as what it is, not as a bad signature.
  if (IsDownloadFile(file.fd, fileSize)) return PpuLoadStatus::DownloadFile;

  // One pass: the digest and the decryption take the same pieces. Nothing decrypted is
  // parsed or handed on unless the signature verifies.
  PackageVerifier verifier;
  if (!verifier.Start(PackagePublicKeyPem())) return PpuLoadStatus::BadPublicKey;
  PpuContainerStream members(fileSize, options.suffixCrcs);
  std::array<uint8_t, kSignatureLength> trailer{};
  Sha256Digest digest;
  if (!ReadPackageOnce(file.fd, fileSize, verifier, members, trailer, digest, options.pieces))
    return PpuLoadStatus::CannotOpen;
  if (!verifier.Finish(trailer.data())) return PpuLoadStatus::BadSignature;
  package->signature = trailer;
  package->sha256 = digest.FinishHex();
  return ParsePpuCatalogMembers(members.Take(), package, catalogError);
}

bool LoadPpuPackage(const std::string& path, PpuPackage* package) {
  return LoadPpuPackageDetailed(path, package) == PpuLoadStatus::Accepted;
}
