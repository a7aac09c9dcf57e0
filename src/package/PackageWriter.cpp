/*
 * Turns a list of plaintext members into one signed package in a single forward pass over an
 * output stream. Each member is encrypted whole in memory, put behind a ustar header and padded
 * with zeros. SignedOutput feeds these bytes to the signer and the stream together, and the
 * finished signature then goes to the stream alone. One IV, derived from the package file name,
 * serves every member, so the name has to be settled before encryption starts. The file variant
 * runs the same pass on a temporary file and renames it once the stream has closed without error.
 */
#include "package/PackageWriter.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "package/PackageCipher.h"
#include "package/PackageSignature.h"
#include "package/PpuContainer.h"

namespace {

constexpr size_t kBlock = static_cast<size_t>(kPpuBlockSize);

// Fills the field with width - 1 zero-padded octal digits and a closing zero byte: 0644 in a field
// of 8 becomes "0000644". A longer value would lose its last digits, so callers must keep it in
// range; the 11 digits of the size field hold sizes below 8 GiB.
void PutOctal(char* field, size_t width, uint64_t value) {
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// Writes to the output and the signature in one go, so both see the same bytes.
class SignedOutput {
 public:
  // Keeps references, so the stream and the signer must outlive this object.
  SignedOutput(std::ostream& out, PackageSigner& signer) : m_out(out), m_signer(signer) {}
  bool Write(const uint8_t* data, size_t length) {
    if (length == 0) return true;
    // The signer goes first: when it fails, nothing of this piece reaches the stream.
    return m_signer.Update(data, length) &&
           static_cast<bool>(
               m_out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length)));
  }
  bool Zeros(size_t length) {
    static const std::array<uint8_t, kBlock> kZeros{};
    // Goes out in pieces of at most one block: 1100 zeros become 512, 512 and 76.
    for (; length > 0; length -= std::min(length, kBlock)) {
      if (!Write(kZeros.data(), std::min(length, kBlock))) return false;
    }
    return true;
  }

 private:
  std::ostream& m_out;
  PackageSigner& m_signer;
};

bool WriteMember(SignedOutput& out, const PpuMemberSource& member, const PackageKey& key, const uint8_t* iv,
                 std::string* error) {
  if (member.data.size() > static_cast<size_t>(INT32_MAX) - 16) {
    return Fail(error, member.name + ": larger than a member can be");
  }
  const std::vector<uint8_t> cipher = EncryptPpuData(member.data.data(), member.data.size(), key.data(), iv);
  if (cipher.empty()) return Fail(error, member.name + ": cannot be encrypted");
  char header[kBlock];
  if (!MakeMemberHeader(member.name, cipher.size(), header)) {
    return Fail(error, "member name longer than 100 bytes: " + member.name);
  }
  // Data that fills whole blocks is followed by one more block, as the reader expects.
  const size_t end = static_cast<size_t>(NextMemberPosition(0, static_cast<int64_t>(cipher.size())));
  // `end` counts from the start of the member's header, so the header block and the ciphertext are
  // subtracted to get the padding. 1000 bytes of ciphertext end at 1512 and the next header lies
  // at 1536, which takes 24 zeros; 1024 bytes take a full 512.
  if (!out.Write(reinterpret_cast<const uint8_t*>(header), kBlock) ||
      !out.Write(cipher.data(), cipher.size()) || !out.Zeros(end - kBlock - cipher.size())) {
    return Fail(error, "the package cannot be written");
  }
  return true;
}

}  // namespace

bool MakeMemberHeader(const std::string& name, uint64_t size, char* block) {
  // A zero byte inside the name would end it early for whoever reads the field, so it is refused
  // like a name that is too long.
  if (name.size() > kMemberNameLength || name.find('\0') != std::string::npos) return false;
  std::memset(block, 0, kBlock);
  std::copy(name.begin(), name.end(), block);  // a name of 100 bytes fills the field unterminated
  PutOctal(block + 100, 8, 0644);
  PutOctal(block + 108, 8, 0);
  PutOctal(block + 116, 8, 0);
  PutOctal(block + 124, 12, size);
  PutOctal(block + 136, 12, 0);  // fixed time: the same input gives the same package
  block[156] = '0';
  static constexpr char kMagicAndVersion[8] = {'u', 's', 't', 'a', 'r', '\0', '0', '0'};
  std::copy_n(kMagicAndVersion, sizeof kMagicAndVersion, block + 257);
  // The ustar checksum is summed with its own field read as eight spaces, so this must follow
  // every other field and precede the loop.
  std::memset(block + 148, ' ', 8);
  unsigned sum = 0;
  // Bytes count as unsigned; with a signed char, name bytes above 127 would lower the sum. The
  // largest possible sum, 512 * 255 = 130560, fits the six octal digits.
  for (size_t i = 0; i < kBlock; ++i) sum += static_cast<unsigned char>(block[i]);
  std::snprintf(block + 148, 8, "%06o", sum);
  block[155] = ' ';
  return true;
}

bool WritePpuPackage(std::ostream& out, const std::string& packageFileName,
                     const std::vector<PpuMemberSource>& members, const PackageKey& key,
                     const std::string& privateKeyPem, std::string* error) {
  if (members.empty()) return Fail(error, "a package needs at least its catalog");
  const std::optional<NameDigest> digest = ComputeNameDigest(packageFileName);
  if (!digest) return Fail(error, "the file name digest cannot be computed");
  PackageSigner signer;
  // The member list, the digest and the key are dealt with before the first byte is written, so a
  // failure up to here leaves `out` untouched. A later failure leaves a partial package in the
  // stream.
  if (!signer.Start(privateKeyPem, error)) return false;
  SignedOutput signedOut(out, signer);
  for (const PpuMemberSource& member : members) {
    if (!WriteMember(signedOut, member, key, digest->data(), error)) return false;
  }
  // The usual end-of-archive blocks; the reader never looks at them, the signature covers them.
  if (!signedOut.Zeros(2 * kBlock)) return Fail(error, "the package cannot be written");
  std::array<uint8_t, kSignatureLength> signature{};
  if (!signer.Finish(signature.data())) return Fail(error, "the package cannot be signed");
  // Bypasses SignedOutput, because the signature does not cover itself and the signer is already
  // finished. The flush brings out write errors still hidden in the buffer.
  if (!out.write(reinterpret_cast<const char*>(signature.data()), signature.size()) || !out.flush()) {
    return Fail(error, "the package cannot be written");
  }
  return true;
}

bool WritePpuPackageFile(const std::string& path, const std::vector<PpuMemberSource>& members,
                         const PackageKey& key, const std::string& privateKeyPem, std::string* error) {
  // Taken from the final path, not the temporary one: the name decides the IV, and the ".part"
  // name would give another.
  const std::string name = PackageFileName(path);
  if (name.empty()) return Fail(error, "the package path names no file: " + path);
  const std::string temporary = path + ".part" + std::to_string(getpid());
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, "cannot create " + temporary);
    written = WritePpuPackage(out, name, members, key, privateKeyPem, error);
    // Closing flushes the rest and sets the stream's fail state if that goes wrong, so the state
    // is tested after it. An error already reported by the writer is kept.
    out.close();
    if (written && !out) written = Fail(error, "cannot write " + temporary);
  }
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, path, ec);
  if (!written || ec) {
    // This reuses `ec` and so wipes the rename error; the next line therefore goes by `written`,
    // which is still true here only when the rename failed.
    std::filesystem::remove(temporary, ec);
    return written ? Fail(error, "cannot rename the package to " + path) : false;
  }
  return true;
}
