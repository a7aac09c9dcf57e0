/*
 * Encrypts and decrypts package members with AES-256-CBC and derives the IV from the package's
 * name. DigestPackageName stores the name's SHA-256 in one process-wide place and PackageIv hands
 * out a pointer to it, so the digest must be set before a cipher is started with that IV.
 * MemberDecryptor works piece by piece; DecryptPpuData wraps it for a whole buffer, and
 * EncryptPpuData is the counterpart.
 */
#include "package/PackageCipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace {

// Zero until the first successful DigestPackageName. It has no lock, so setting it must not
// overlap with use on another thread.
NameDigest& CurrentNameDigest() {
  static NameDigest digest{};
  return digest;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

}  // namespace

std::optional<NameDigest> ComputeNameDigest(const std::string& name) {
  NameDigest digest{};
  unsigned int size = 0;
  if (EVP_Digest(name.data(), name.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

// On failure the digest of the earlier name stays in force, so the result must be checked.
bool DigestPackageName(const std::string& name) {
  const std::optional<NameDigest> digest = ComputeNameDigest(name);
  if (!digest) return false;
  CurrentNameDigest() = *digest;
  return true;
}

// The cipher takes only the first 16 bytes of the digest. The pointer stays valid, but its bytes
// change with the next DigestPackageName; a decryptor already started keeps its own copy.
const uint8_t* PackageIv() {
  return CurrentNameDigest().data();
}

// "dir/a.ppu" gives "a.ppu", a path without a slash is returned whole, and one ending in a slash
// gives an empty name.
std::string PackageFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct MemberDecryptor::Context {
  CipherContext ctx;
  bool ok = false;
};

// A failed setup is not reported here but kept in ok, so the first Update or Finish returns false.
MemberDecryptor::MemberDecryptor(const uint8_t* key, const uint8_t* iv)
    : m_context(std::make_unique<Context>()) {
  m_context->ctx.reset(EVP_CIPHER_CTX_new());
  m_context->ok = m_context->ctx && key != nullptr && iv != nullptr &&
                  EVP_DecryptInit_ex(m_context->ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) == 1;
}

// Defined here because the unique_ptr can only delete Context where that type is complete.
MemberDecryptor::~MemberDecryptor() = default;

bool MemberDecryptor::Update(const uint8_t* in, size_t length, uint8_t* out, size_t* written) {
  *written = 0;
  int outLength = 0;
  if (!m_context->ok || length > static_cast<size_t>(INT_MAX) ||
      EVP_DecryptUpdate(m_context->ctx.get(), out, &outLength, in, static_cast<int>(length)) != 1) {
    // A failure is lasting: later calls to Update and Finish fail too.
    m_context->ok = false;
    return false;
  }
  *written = static_cast<size_t>(outLength);
  return true;
}

bool MemberDecryptor::Finish(uint8_t* out, size_t* written) {
  *written = 0;
  int finalLength = 0;
  if (!m_context->ok || EVP_DecryptFinal_ex(m_context->ctx.get(), out, &finalLength) != 1) return false;
  *written = static_cast<size_t>(finalLength);
  return true;
}

// Bad padding is not an error here: the result of Finish is ignored and the count simply lacks the
// last block. For 32 bytes of ciphertext Update gives 16 and holds back a block, and Finish adds 0
// to 15, or nothing when the padding is wrong.
size_t DecryptPpuData(const uint8_t* ciphertext, size_t length, const uint8_t* key, const uint8_t* iv,
                      uint8_t* plaintext) {
  if (ciphertext == nullptr || plaintext == nullptr) return 0;
  MemberDecryptor decryptor(key, iv);
  size_t updateLength = 0;
  if (!decryptor.Update(ciphertext, length, plaintext, &updateLength)) return 0;
  size_t finalLength = 0;
  decryptor.Finish(plaintext + updateLength, &finalLength);
  return updateLength + finalLength;
}

std::vector<uint8_t> EncryptPpuData(const uint8_t* plaintext, size_t length, const uint8_t* key,
                                    const uint8_t* iv) {
  constexpr size_t kBlock = 16;
  // Keeps the length plus its padding within the int that the library counts in.
  if (length > static_cast<size_t>(INT_MAX) - kBlock) return {};
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1) return {};
  // Padding adds 1 to 16 bytes, so 5 bytes become 16 and 32 become 48; one extra block is always
  // enough.
  std::vector<uint8_t> out(length + kBlock);
  int updateLength = 0;
  int finalLength = 0;
  // Stands in for the input when the length is 0, so a null plaintext is not passed on; the result
  // is then one block of padding.
  static const uint8_t kNothing = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &updateLength, length ? plaintext : &kNothing,
                        static_cast<int>(length)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + updateLength, &finalLength) != 1) {
    return {};
  }
  out.resize(static_cast<size_t>(updateLength) + static_cast<size_t>(finalLength));
  return out;
}
