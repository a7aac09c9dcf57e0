#include "package/PackageCipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace {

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

bool DigestPackageName(const std::string& name) {
  const std::optional<NameDigest> digest = ComputeNameDigest(name);
  if (!digest) return false;
  CurrentNameDigest() = *digest;
  return true;
}

const uint8_t* PackageIv() {
  return CurrentNameDigest().data();
}

std::string PackageFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

size_t DecryptPpuData(const uint8_t* ciphertext, size_t length, const uint8_t* key, const uint8_t* iv,
                      uint8_t* plaintext) {
  if (ciphertext == nullptr || plaintext == nullptr || key == nullptr || iv == nullptr) return 0;
  if (length > static_cast<size_t>(INT_MAX)) return 0;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1) return 0;
  int updateLength = 0;
  if (EVP_DecryptUpdate(ctx.get(), plaintext, &updateLength, ciphertext, static_cast<int>(length)) != 1) {
    return 0;
  }
  int finalLength = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), plaintext + updateLength, &finalLength) != 1) finalLength = 0;
  return static_cast<size_t>(updateLength) + static_cast<size_t>(finalLength);
}

std::vector<uint8_t> EncryptPpuData(const uint8_t* plaintext, size_t length, const uint8_t* key,
                                    const uint8_t* iv) {
  constexpr size_t kBlock = 16;
  if (length > static_cast<size_t>(INT_MAX) - kBlock) return {};
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1) return {};
  std::vector<uint8_t> out(length + kBlock);
  int updateLength = 0;
  int finalLength = 0;
  static const uint8_t kNothing = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &updateLength, length ? plaintext : &kNothing,
                        static_cast<int>(length)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + updateLength, &finalLength) != 1) {
    return {};
  }
  out.resize(static_cast<size_t>(updateLength) + static_cast<size_t>(finalLength));
  return out;
}
