/*
 * Opens a setting's file, checks it and reads it through one descriptor. Open stores the
 * descriptor and the status; ReadAll relies on both, so it is called only after Open returned
 * true. ReadSmallFile runs the whole sequence and sizes its buffer from that status.
 */
#include "package/SettingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

SettingFile::~SettingFile() {
  if (m_fd >= 0) close(m_fd);
}

bool SettingFile::Open(const std::string& path, std::string* error) {
  if (m_fd >= 0) close(m_fd);
  // O_NONBLOCK lets the open of a FIFO without a writer return, so that the type check below can
  // refuse it; O_NOCTTY keeps a terminal device from becoming the controlling one.
  m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (m_fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (fstat(m_fd, &m_status) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(m_status.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  return true;
}

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, std::string* error) {
  SettingFile file;
  if (!file.Open(path, error)) return false;
  const auto size = static_cast<uint64_t>(file.Status().st_size);
  if (size > maxBytes) {
    *error = "too large: holds " + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) +
             " are expected";
    return false;
  }
  std::string buffer(static_cast<size_t>(size), '\0');
  size_t length = 0;
  if (!file.ReadAll(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), &length, error)) return false;
  // The file may have shrunk since Open; this drops the unread zero bytes.
  buffer.resize(length);
  *text = std::move(buffer);
  return true;
}

bool SettingFile::ReadAll(uint8_t* buffer, size_t capacity, size_t* length, std::string* error) {
  *length = 0;
  if (m_fd < 0) {
    *error = "not open";
    return false;
  }
  if (m_status.st_size < 0 || static_cast<uint64_t>(m_status.st_size) > capacity) {
    *error = "too large: holds " + std::to_string(m_status.st_size) + " bytes, at most " +
             std::to_string(capacity) + " are expected";
    return false;
  }
  while (true) {
    uint8_t probe = 0;
    const bool full = *length == capacity;
    // A full buffer alone does not prove the end: with capacity 512 and 512 bytes read, one more
    // byte is tried, and only a result of 0 means success.
    const ssize_t n = full ? read(m_fd, &probe, 1) : read(m_fd, buffer + *length, capacity - *length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (full) {
      *error = "too large: grew while it was read";
      return false;
    }
    *length += static_cast<size_t>(n);
  }
}
