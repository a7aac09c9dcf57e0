/*
 * Writes a backup through a temporary file: Open creates it, Commit fills it and renames it onto
 * the target, and Discard, also run by the destructor and by a new Open, closes and deletes what
 * was not committed.
 */
#include "device/sim/SimBackupFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

SimBackupFile::~SimBackupFile() {
  Discard();
}

bool SimBackupFile::Open(const std::string& path) {
  Discard();
  m_path = path;
  // Being in the target's folder keeps the later rename within one file system, which rename
  // requires.
  std::string pattern = path + ".XXXXXX";
  m_fd = mkstemp(pattern.data());
  if (m_fd < 0) return false;
  m_tempPath = pattern;
  return true;
}

bool SimBackupFile::Commit(const std::vector<uint8_t>& bytes) {
  if (m_fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // write may accept only part of the data, so each pass continues at done.
    const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Discard();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp leaves the file readable by its owner only, which suits a firmware image.
  const bool synced = fsync(m_fd) == 0;
  const bool closed = close(m_fd) == 0;
  // Cleared before the checks, so that the destructor does not close the same descriptor again.
  m_fd = -1;
  if (!synced || !closed || std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return false;
  }
  m_tempPath.clear();
  return true;
}

void SimBackupFile::Discard() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) unlink(m_tempPath.c_str());
  m_tempPath.clear();
}
