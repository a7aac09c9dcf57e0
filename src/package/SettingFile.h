#pragma once
// A small file that a setting names (the package key, the package public key), opened once:
// every check and the read go through the same open file, so a file swapped in between is
// never mixed in. Opening does not wait on a FIFO, and only regular files are read, so a
// FIFO, a device such as /dev/zero or a folder is refused at once with a clear reason.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

class SettingFile {
 public:
  SettingFile() = default;
  ~SettingFile();
  SettingFile(const SettingFile&) = delete;
  SettingFile& operator=(const SettingFile&) = delete;

  // Opens `path` for reading; false and `error` (the system's reason, or "not a regular
  // file") when it cannot be opened or is no regular file.
  bool Open(const std::string& path, std::string* error);
  // The status of the open file (owner, mode, size).
  const struct stat& Status() const { return m_status; }
  // Reads the whole file into `buffer` (room for `capacity` bytes) and sets `length`; false
  // with `error` when it holds more than `capacity` bytes, also when it grew after Open.
  bool ReadAll(uint8_t* buffer, size_t capacity, size_t* length, std::string* error);

 private:
  int m_fd = -1;
  struct stat m_status {};
};

// The whole of a regular file of at most `maxBytes` bytes (settings, simulation), read as
// above; false with `error` (the system's reason, "not a regular file", "too large").
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, std::string* error);
