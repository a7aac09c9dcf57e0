#pragma once
// The backup file a simulated upload writes: created under a temporary name next to the
// target at the start, renamed onto the target only once complete, removed if abandoned.
#include <cstdint>
#include <string>
#include <vector>

class SimBackupFile {
 public:
  SimBackupFile() = default;
  ~SimBackupFile();
  SimBackupFile(const SimBackupFile&) = delete;
  SimBackupFile& operator=(const SimBackupFile&) = delete;

  // False when the temporary file cannot be created (no such folder, no permission).
  bool Open(const std::string& path);
  // Writes and renames; false (and the temporary file removed) on any failure.
  bool Commit(const std::vector<uint8_t>& bytes);
  bool IsOpen() const { return m_fd >= 0; }

 private:
  void Discard();
  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
};
