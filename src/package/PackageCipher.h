#pragma once
// Member encryption: AES-256-CBC with the package key and an IV taken from the SHA-256
// digest of the package's file name, so a package only decrypts under the name it was
// built with.
#include <array>
#include <cstddef>
#include <cstdint>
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

// Decrypts `length` bytes (PKCS#7 padding on). `plaintext` has room for `length` bytes and
// may be `ciphertext` itself (decryption in place). Returns the number of plaintext bytes:
// without the finalisation's bytes when the padding is wrong, 0 when the cipher cannot
// be set up or the update fails.
size_t DecryptPpuData(const uint8_t* ciphertext, size_t length, const uint8_t* key, const uint8_t* iv,
                      uint8_t* plaintext);

// The writer's side: PKCS#7-padded ciphertext of `plaintext`; empty on failure.
std::vector<uint8_t> EncryptPpuData(const uint8_t* plaintext, size_t length, const uint8_t* key,
                                    const uint8_t* iv);
