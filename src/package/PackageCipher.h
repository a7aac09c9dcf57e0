#pragma once
// Member encryption: AES-256-CBC with the package key and an IV taken from the SHA-256
// digest of the package's file name, so a package only decrypts under the name it was
// built with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr size_t kNameDigestLength = 32;
constexpr size_t kPackageIvLength = 16;
using NameDigest = std::array<uint8_t, kNameDigestLength>;

// SHA-256 of the name's bytes as they stand; nullopt when it cannot be computed.
std::optional<NameDigest> ComputeNameDigest(const std::string& name);

// Computes the name digest and makes it the process-wide one used by the member reads of
// the current load. False (and the old digest kept) when it cannot be computed.
bool DigestPackageName(const std::string& name);

// The first 16 bytes of the process-wide name digest.
const uint8_t* PackageIv();

// The name part of a package path: the text after the last '/', the whole text without one.
std::string PackageFileName(const std::string& path);

// Decrypts a member piece by piece (AES-256-CBC, PKCS#7 padding on), so a large member is
// read through a small buffer and written once into its final place.
class MemberDecryptor {
 public:
  MemberDecryptor(const uint8_t* key, const uint8_t* iv);
  ~MemberDecryptor();
  MemberDecryptor(const MemberDecryptor&) = delete;
  MemberDecryptor& operator=(const MemberDecryptor&) = delete;

  // Decrypts `length` bytes into `out` (room for `length` + 16 bytes); the number of bytes
  // written. False once the cipher could not be set up or an update failed.
  bool Update(const uint8_t* in, size_t length, uint8_t* out, size_t* written);
  // The last block without its padding into `out` (room for 16 bytes). False (and 0 bytes
  // written) when the padding is wrong or the length was no multiple of 16: 0 bytes alone
  // cannot tell, a full block of padding leaves none either.
  bool Finish(uint8_t* out, size_t* written);

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
};

// Decrypts `length` bytes (PKCS#7 padding on). `plaintext` has room for `length` bytes and
// may be `ciphertext` itself (decryption in place). Returns the number of plaintext bytes:
// without the finalisation's bytes when the padding is wrong, 0 when the cipher cannot
// be set up or the update fails.
size_t DecryptPpuData(const uint8_t* ciphertext, size_t length, const uint8_t* key, const uint8_t* iv,
                      uint8_t* plaintext);

// The writer's side: PKCS#7-padded ciphertext of `plaintext`; empty on failure.
std::vector<uint8_t> EncryptPpuData(const uint8_t* plaintext, size_t length, const uint8_t* key,
                                    const uint8_t* iv);
