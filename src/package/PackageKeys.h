#pragma once
// The two package settings: the 32-byte package key that decrypts every member, and the
// PEM public key that verifies every package. Neither is built into the program; the key
// is never printed or logged.
#include <array>
#include <cstdint>
#include <string>

constexpr size_t kPackageKeyLength = 32;
using PackageKey = std::array<uint8_t, kPackageKeyLength>;

// Reads both settings from files. The key file must be a regular file of exactly 32 bytes,
// owned by the current user and readable by its owner only (mode 0600 or stricter), or
// root's and readable by one group the user is in (KeyFileAccess.h); the
// public key must be an RSA-4096 public key in PEM form. On failure nothing changes and
// `error` says why.
bool ConfigurePackageKeys(const std::string& keyFile, const std::string& publicKeyPemFile,
                          std::string* error);

// Reads and checks a package key file under the rules above (used by the package tool,
// which needs the key without the public key).
bool ReadPackageKeyFile(const std::string& keyFile, PackageKey* key, std::string* error);

// A PEM public key is under 1 KiB for 4096 bits; a file beyond this is no key.
constexpr size_t kMaxPublicKeyFileSize = 16 * 1024;

// Reads and checks a package public key file: a regular file of at most
// kMaxPublicKeyFileSize bytes holding an RSA-4096 public key in PEM form.
bool ReadPackagePublicKeyFile(const std::string& publicKeyPemFile, std::string* pem, std::string* error);

// In-memory settings for tests and tools that made the keys themselves.
void SetPackageKeys(const PackageKey& key, std::string publicKeyPem);

// Forgets both settings (the key memory is wiped).
void ClearPackageKeys();

bool PackageKeysConfigured();

// Writes the configured package key into `key`; false (and zeros) when none is configured.
bool BuildPackageKey(uint8_t* key);

// Overwrites secret bytes in a way the compiler does not drop.
void WipeMemory(void* data, size_t length);

// The version of the cryptographic library, as it names itself ("OpenSSL 3.0.15 ...").
std::string CryptoLibraryVersion();

// The configured public key PEM text, empty when none.
const std::string& PackagePublicKeyPem();
