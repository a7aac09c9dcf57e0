#include "package/PackageKeys.h"

#include <fcntl.h>
#include <grp.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "package/KeyFileAccess.h"
#include "package/PackageSignature.h"

namespace {

struct KeySettings {
  PackageKey key{};
  bool haveKey = false;
  std::string publicKeyPem;
};

KeySettings& Settings() {
  static KeySettings settings;
  return settings;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

std::vector<gid_t> MyGroups() {
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
  const int n = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<size_t>(std::max(n, 0)));
  groups.push_back(getegid());
  return groups;
}

std::string GroupName(gid_t gid) {
  const struct group* entry = getgrgid(gid);
  return entry != nullptr && entry->gr_name != nullptr ? entry->gr_name : std::to_string(gid);
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

bool ReadPackageKeyFile(const std::string& keyFile, PackageKey* key, std::string* error) {
  const std::string where = "package key file " + keyFile + ": ";
  // The checks are made on the opened file, so a swap between check and read is harmless.
  FileDescriptor fd(open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return Fail(error, where + std::strerror(errno));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Fail(error, where + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Fail(error, where + "not a regular file");
  const KeyFileAccess access = CheckKeyFileAccess(st.st_uid, st.st_gid, st.st_mode, geteuid(), MyGroups());
  if (access != KeyFileAccess::Accepted)
    return Fail(error, where + KeyFileAccessText(access, GroupName(st.st_gid)));
  if (st.st_size != static_cast<off_t>(kPackageKeyLength)) {
    return Fail(error, where + "must hold exactly 32 bytes, holds " + std::to_string(st.st_size));
  }
  PackageKey read{};
  size_t got = 0;
  while (got < read.size()) {
    const ssize_t n = ::read(fd.get(), read.data() + got, read.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      OPENSSL_cleanse(read.data(), read.size());
      return Fail(error, where + "cannot be read whole");
    }
    got += static_cast<size_t>(n);
  }
  *key = read;
  OPENSSL_cleanse(read.data(), read.size());
  return true;
}

bool ConfigurePackageKeys(const std::string& keyFile, const std::string& publicKeyPemFile,
                          std::string* error) {
  std::ifstream pemStream(publicKeyPemFile, std::ios::binary);
  if (!pemStream) return Fail(error, "package public key " + publicKeyPemFile + ": cannot be opened");
  std::ostringstream pemText;
  pemText << pemStream.rdbuf();
  std::string keyError;
  if (!CheckPackagePublicKey(pemText.str(), &keyError)) {
    return Fail(error, "package public key " + publicKeyPemFile + ": " + keyError);
  }
  PackageKey key{};
  if (!ReadPackageKeyFile(keyFile, &key, error)) return false;
  SetPackageKeys(key, pemText.str());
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

bool PackageKeysConfigured() {
  return Settings().haveKey && !Settings().publicKeyPem.empty();
}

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

const std::string& PackagePublicKeyPem() {
  return Settings().publicKeyPem;
}

void WipeMemory(void* data, size_t length) {
  OPENSSL_cleanse(data, length);
}
