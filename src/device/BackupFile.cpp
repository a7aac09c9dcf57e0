#include "device/usb/BackupFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

BackupFile::~BackupFile() {
  Discard();
}

bool BackupFile::Open(const std::string& path, std::string* error) {
  Discard();
  m_path = path;
  std::vector<char> name(path.begin(), path.end());
  const char kSuffix[] = ".partial-XXXXXX";
  name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
  m_fd = mkstemp(name.data());
  if (m_fd < 0) {
    if (error) *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  m_tempPath = name.data();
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
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!synced || !closed || std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    if (error) *error = "cannot complete the backup file " + m_path + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  m_tempPath.clear();
  return true;
}

void BackupFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
}
