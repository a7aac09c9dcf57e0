/*
 * Reads the package key and the public key from files, checks them, and holds them in one
 * process-wide record for the rest of the program. ConfigurePackageKeys validates both files
 * before SetPackageKeys stores anything, so a failure leaves the earlier settings in force.
 * BuildPackageKey and PackagePublicKeyPem hand the stored values out, and ClearPackageKeys forgets
 * them. Temporary copies of the key made here are wiped once they have been used.
 */
#include "package/PackageKeys.h"

#include <grp.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/UserNames.h"
#include "package/KeyFileAccess.h"
#include "package/PackageSignature.h"
#include "package/SettingFile.h"

namespace {

// The key array has 32 bytes at any time, so haveKey, not its content, tells whether a key was
// set.
struct KeySettings {
  PackageKey key{};
  bool haveKey = false;
  std::string publicKeyPem;
};

KeySettings& Settings() {
  static KeySettings settings;
  return settings;
}

// The effective group is added because POSIX leaves open whether getgroups lists it; it may
// therefore appear twice. If getgroups fails, its -1 is raised to 0 and the effective group alone
// remains.
std::vector<gid_t> MyGroups() {
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
  const int n = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<size_t>(std::max(n, 0)));
  groups.push_back(getegid());
  return groups;
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool ReadPackageKeyFile(const std::string& keyFile, PackageKey* key, std::string* error) {
  const std::string where = "package key file " + keyFile + ": ";
  SettingFile file;
  std::string why;
  if (!file.Open(keyFile, &why)) {
    // Refused by the system: say which rule of ours the file breaks, and how to mend it.
    struct stat seen {};
    // errno must be tested before another call can change it. stat needs no read permission on the
    // file itself, so owner and mode can still be named; if stat fails too, the general reason
    // from Open is given.
    if (errno == EACCES && ::stat(keyFile.c_str(), &seen) == 0) {
      const KeyFileAccess access =
          CheckKeyFileAccess(seen.st_uid, seen.st_gid, seen.st_mode, geteuid(), MyGroups());
      return Fail(error, where + (access != KeyFileAccess::Accepted
                                      ? KeyFileAccessText(access, GroupName(seen.st_gid))
                                      : KeyFileUnreadableText()));
    }
    return Fail(error, where + why);
  }
  const struct stat& st = file.Status();
  const KeyFileAccess access = CheckKeyFileAccess(st.st_uid, st.st_gid, st.st_mode, geteuid(), MyGroups());
  if (access != KeyFileAccess::Accepted)
    return Fail(error, where + KeyFileAccessText(access, GroupName(st.st_gid)));
  // The size must match exactly: a key saved with a trailing newline holds 33 bytes and is
  // refused.
  if (st.st_size != static_cast<off_t>(kPackageKeyLength)) {
    return Fail(error, where + "must hold exactly 32 bytes, holds " + std::to_string(st.st_size));
  }
  // Read into a local array so that the caller's key stays untouched on a short or failed read.
  // Both ways out wipe it, as even a partial read holds key bytes.
  PackageKey read{};
  size_t got = 0;
  if (!file.ReadAll(read.data(), read.size(), &got, &why) || got != read.size()) {
    OPENSSL_cleanse(read.data(), read.size());
    return Fail(error, where + "cannot be read whole");
  }
  *key = read;
  OPENSSL_cleanse(read.data(), read.size());
  return true;
}

bool ReadPackagePublicKeyFile(const std::string& publicKeyPemFile, std::string* pem, std::string* error) {
  const std::string where = "package public key " + publicKeyPemFile + ": ";
  SettingFile file;
  std::string why;
  std::string text(kMaxPublicKeyFileSize, '\0');
  size_t length = 0;
  if (!file.Open(publicKeyPemFile, &why)) return Fail(error, where + why);
  // Whoever can change the public key can make packages that are accepted: only its owner
  // (and root) may write it.
  if ((file.Status().st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Fail(error, where + "others may change it; allow writing by its owner only (chmod go-w)");
  if (!file.ReadAll(reinterpret_cast<uint8_t*>(text.data()), text.size(), &length, &why))
    return Fail(error, where + why);
  // The buffer began at the full size limit; without this cut the unused zero bytes would be
  // checked and stored as part of the PEM text.
  text.resize(length);
  if (!CheckPackagePublicKey(text, &why)) return Fail(error, where + why);
  *pem = std::move(text);
  return true;
}

bool ConfigurePackageKeys(const std::string& keyFile, const std::string& publicKeyPemFile,
                          std::string* error) {
  std::string pem;
  // The public key goes first, so the secret key is not read at all when the PEM file is refused.
  if (!ReadPackagePublicKeyFile(publicKeyPemFile, &pem, error)) return false;
  PackageKey key{};
  if (!ReadPackageKeyFile(keyFile, &key, error)) return false;
  SetPackageKeys(key, std::move(pem));
  OPENSSL_cleanse(key.data(), key.size());
  return true;
}

void SetPackageKeys(const PackageKey& key, std::string publicKeyPem) {
  KeySettings& s = Settings();
  s.key = key;
  s.haveKey = true;
  s.publicKeyPem = std::move(publicKeyPem);
}

void ClearPackageKeys() {
  KeySettings& s = Settings();
  OPENSSL_cleanse(s.key.data(), s.key.size());
  s.haveKey = false;
  s.publicKeyPem.clear();
}

// Stricter than BuildPackageKey, which needs the key alone: after SetPackageKeys with an empty PEM
// text this is false, yet the key can still be fetched.
bool PackageKeysConfigured() {
  return Settings().haveKey && !Settings().publicKeyPem.empty();
}

// The buffer must have room for 32 bytes. A null pointer gives false with nothing written.
bool BuildPackageKey(uint8_t* key) {
  if (key == nullptr) return false;
  const KeySettings& s = Settings();
  if (!s.haveKey) {
    std::memset(key, 0, kPackageKeyLength);
    return false;
  }
  std::memcpy(key, s.key.data(), kPackageKeyLength);
  return true;
}

// Refers to the stored text itself, so a later SetPackageKeys or ClearPackageKeys changes what the
// caller sees; copy it to keep it.
const std::string& PackagePublicKeyPem() {
  return Settings().publicKeyPem;
}

void WipeMemory(void* data, size_t length) {
  OPENSSL_cleanse(data, length);
}

// Asks the library in use at run time, which may differ from the headers the program was built
// with.
std::string CryptoLibraryVersion() {
  return OpenSSL_version(OPENSSL_VERSION);
}
