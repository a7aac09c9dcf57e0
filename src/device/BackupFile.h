#pragma once
// The backup of a terminal's firmware: written to a temporary file in the target's folder
// and renamed only once complete, so the chosen name never holds half a backup.
#include <cstddef>
#include <cstdint>
#include <string>

class BackupFile {
 public:
  BackupFile() = default;
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;
  ~BackupFile();  // removes the temporary file unless committed

  // Creates the temporary file beside `path`.
  bool Open(const std::string& path, std::string* error);
  bool Write(const uint8_t* data, size_t length);
  // Flushes, closes and renames to the final name.
  bool Commit(std::string* error);
  void Discard();

  const std::string& TemporaryPath() const { return m_tempPath; }

 private:
  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
};
