#pragma once
// The package signature: RSA-4096, PKCS#1 v1.5 over the SHA-512 digest of every byte
// before the 512-byte trailer. Verification reads the signed region in pieces, so no
// second copy of the package is held in memory.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "package/PackageKeys.h"

constexpr size_t kSignatureLength = 512;
constexpr int kPackageKeyBits = 4096;

enum class SignatureCheck { Verified, BadSignature, BadPublicKey, ReadFailed };

// True when `pem` holds an RSA public key of 4096 bits (PEM "PUBLIC KEY").
bool CheckPackagePublicKey(const std::string& pem, std::string* error);

// Verifies a signature over bytes fed piece by piece.
class PackageVerifier {
 public:
  PackageVerifier();
  ~PackageVerifier();
  PackageVerifier(const PackageVerifier&) = delete;
  PackageVerifier& operator=(const PackageVerifier&) = delete;

  // False when the public key cannot be used.
  bool Start(const std::string& publicKeyPem);
  bool Update(const uint8_t* data, size_t length);
  // True when `signature` (512 bytes) verifies over every byte fed.
  bool Finish(const uint8_t* signature);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Verifies `signature` (512 bytes) over the first `signedLength` bytes of `stream`.
SignatureCheck VerifyPackageSignature(std::istream& stream, uint64_t signedLength, const uint8_t* signature,
                                      const std::string& publicKeyPem);

// Signs a stream of bytes fed piece by piece; used by the package writer.
class PackageSigner {
 public:
  PackageSigner();
  ~PackageSigner();
  PackageSigner(const PackageSigner&) = delete;
  PackageSigner& operator=(const PackageSigner&) = delete;

  // The private key must be an unencrypted RSA-4096 key in PEM form.
  bool Start(const std::string& privateKeyPem, std::string* error);
  bool Update(const uint8_t* data, size_t length);
  // Writes the 512-byte signature.
  bool Finish(uint8_t* signature);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

struct RsaKeyPair {
  std::string privateKeyPem;  // PKCS#8, unencrypted
  std::string publicKeyPem;   // SubjectPublicKeyInfo ("PUBLIC KEY"), 800 characters for 4096 bits
};

// A fresh RSA key pair; false when the key cannot be made.
bool GenerateRsaKeyPair(int bits, RsaKeyPair* pair, std::string* error);

// A fresh package key from the system's random source.
bool GeneratePackageKey(PackageKey* key);
