#pragma once
// An in-memory file for fuzz targets whose readers take a path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"

// One file in memory for the whole run, reached by path like a real file.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : m_fd(::memfd_create(name, MFD_CLOEXEC)) { FUZZ_CHECK(m_fd >= 0); }
  ~MemoryFile() { ::close(m_fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content with the input.
  void Write(const uint8_t* data, size_t size) const {
    FUZZ_CHECK(::ftruncate(m_fd, 0) == 0);
    FUZZ_CHECK(::pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size));
  }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }
  int Descriptor() const { return m_fd; }

 private:
  int m_fd;
};
