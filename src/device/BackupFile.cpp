#include "device/BackupFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kRandomLength = 6;  // the XXXXXX of mkstemp

// Creates `path` + ".partial-XXXXXX" owner-only; the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& path, std::string* tempPath) {
  std::string pattern = path + kBackupTemporarySuffix + std::string(kRandomLength, 'X');
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) *tempPath = pattern;
  return fd;
}

std::string RandomSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (size_t i = 0; i < kRandomLength; ++i) bytes[i] = static_cast<unsigned char>(std::rand());
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

// The temporary file, locked before it has a name: a file without a name (O_TMPFILE) is
// locked, then linked under `path` + ".partial-XXXXXX", so another instance's clean-up never
// sees it unlocked. Where the file system has no such files, mkostemp and flock follow each
// other as closely as they can.
int CreateLockedTemporary(const std::string& path, const std::string& folder, std::string* tempPath) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + kBackupTemporarySuffix + RandomSuffix();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          *tempPath = name;
          return fd;
        }
        if (errno != EEXIST) break;
      }
    }
    const int saved = errno;
    close(fd);
    // Only a missing /proc or a file system without nameless files falls back.
    if (saved != ENOENT && saved != EOPNOTSUPP && saved != EPERM && saved != EXDEV) return errno = saved, -1;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
  const int fallback = CreateTemporary(path, tempPath);
  if (fallback >= 0 && flock(fallback, LOCK_EX | LOCK_NB) != 0) {
    // Another instance's clean-up took it between creation and lock.
    const int saved = errno;
    close(fallback);
    return errno = saved, -1;
  }
  return fallback;
}

// Moves `from` onto `to` unless `to` exists. False with errno EEXIST when it does.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails the same way on a taken name.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

// The folder and the name part of a path.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

bool IsLeftoverName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kRandomLength || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  }
  return true;
}

// Removes one leftover when it is an unlocked regular file of ours, still the one opened.
bool RemoveIfAbandoned(int dirFd, const char* entry) {
  const int fd = openat(dirFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  struct stat named {};
  bool removed = false;
  // A backup being written holds its lock; a killed run's lock went with its process.
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    removed = unlinkat(dirFd, entry, 0) == 0;
  }
  close(fd);
  return removed;
}

}  // namespace

BackupFile::~BackupFile() {
  Discard();
}

bool BackupFile::Open(const std::string& path, std::string* error, bool mayReplace) {
  Discard();
  m_committedPath.clear();
  m_path = path;
  m_mayReplace = mayReplace;
  RemoveBackupLeftovers(path);
  std::string folder, name;
  SplitPath(path, &folder, &name);
  m_fd = CreateLockedTemporary(path, folder, &m_tempPath);
  if (m_fd < 0) {
    if (error) *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool BackupFile::Write(const uint8_t* data, size_t length) {
  while (length > 0 && m_fd >= 0) {
    const ssize_t n = ::write(m_fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return m_fd >= 0;
}

bool BackupFile::Commit(std::string* error) {
  if (m_fd < 0) return false;
  const bool synced = ::fsync(m_fd) == 0;
  // Moved while still open and locked, so no clean-up can take it meanwhile.
  std::string target = m_path;
  bool renamed = false;
  if (synced && m_mayReplace) {
    renamed = std::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
  } else if (synced) {
    renamed = MoveWithoutReplacing(m_tempPath, target);
    for (int number = BackupNameNumber(m_path) + 1; !renamed && errno == EEXIST && number <= kMaxBackupNumber;
         ++number) {
      target = NumberedBackupName(m_path, number);
      renamed = MoveWithoutReplacing(m_tempPath, target);
    }
  }
  const int saved = errno;
  ::close(m_fd);
  m_fd = -1;
  if (!renamed) {
    if (error) *error = "cannot complete the backup file " + m_path + ": " + std::strerror(saved);
    Discard();
    errno = saved;  // for the caller to name the cause (a full disk)
    return false;
  }
  m_tempPath.clear();
  m_committedPath = target;
  return true;
}

void BackupFile::Discard() {
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

int RemoveBackupLeftovers(const std::string& path) {
  std::string folder, name;
  SplitPath(path, &folder, &name);
  if (name.empty()) return 0;
  const std::string prefix = name + kBackupTemporarySuffix;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (IsLeftoverName(entry->d_name, prefix) && RemoveIfAbandoned(dirfd(dir), entry->d_name)) ++removed;
  }
  closedir(dir);
  return removed;
}

std::string BackupPathProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
  }
  std::string tempPath;
  const int fd = CreateTemporary(path, &tempPath);
  if (fd < 0) return std::strerror(errno);
  ::unlink(tempPath.c_str());
  ::close(fd);
  return {};
}

namespace {

// The stem and the extension of a path's name part.
void SplitStem(const std::string& path, std::string* stem, std::string* extension) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  *stem = path.substr(0, dot);
  *extension = path.substr(dot);
}

// The stem without its "-N", and N; 1 when it has none.
std::string BaseStem(const std::string& stem, int* number) {
  *number = 1;
  const size_t dash = stem.rfind('-');
  const size_t slash = stem.rfind('/');
  if (dash == std::string::npos || dash + 1 >= stem.size() || (slash != std::string::npos && dash < slash))
    return stem;
  const std::string digits = stem.substr(dash + 1);
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0')
    return stem;
  const int n = std::atoi(digits.c_str());
  if (n < 2) return stem;
  *number = n;
  return stem.substr(0, dash);
}

}  // namespace

std::string NumberedBackupName(const std::string& path, int number) {
  std::string stem, extension;
  SplitStem(path, &stem, &extension);
  int own = 1;
  return BaseStem(stem, &own) + "-" + std::to_string(number) + extension;
}

int BackupNameNumber(const std::string& path) {
  std::string stem, extension;
  SplitStem(path, &stem, &extension);
  int number = 1;
  BaseStem(stem, &number);
  return number;
}
