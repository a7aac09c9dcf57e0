#include "device/BackupFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

bool BackupFile::Open(const std::string& path, std::string* error) {
  Discard();
  m_path = path;
  RemoveBackupLeftovers(path);
  m_fd = CreateTemporary(path, &m_tempPath);
  if (m_fd < 0) {
    if (error) *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  flock(m_fd, LOCK_EX | LOCK_NB);  // marks the file as in use for RemoveBackupLeftovers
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
  // Renamed while still open and locked, so no clean-up can take it meanwhile.
  const bool renamed = synced && std::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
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
