#pragma once
// The backup of a terminal's firmware, written alike by every device backend: into an
// owner-only temporary file beside the chosen name, renamed onto that name only once
// complete, so the name never holds half a backup. The temporary file stays locked while
// it is written; one that a killed run left behind is removed by the next backup to the
// same name.
#include <cstddef>
#include <cstdint>
#include <string>

class BackupFile {
 public:
  BackupFile() = default;
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;
  ~BackupFile();  // removes the temporary file unless committed

  // Removes the leftovers of earlier runs for `path`, then creates the temporary file.
  bool Open(const std::string& path, std::string* error);
  bool Write(const uint8_t* data, size_t length);
  // Flushes, closes and renames to the final name; on failure the temporary file is removed.
  bool Commit(std::string* error);
  void Discard();
  bool IsOpen() const { return m_fd >= 0; }

  const std::string& TemporaryPath() const { return m_tempPath; }

 private:
  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
};

// The name of a backup's temporary file is the backup's name followed by this and six
// characters.
inline constexpr const char kBackupTemporarySuffix[] = ".partial-";

// Removes the temporary files that interrupted backups to `path` left in its folder: regular
// files of the current user named as above that no running backup holds locked. Returns how
// many were removed.
int RemoveBackupLeftovers(const std::string& path);

// Why no backup can be written to `path`, or empty when one can: it names a folder or
// another non-regular file, or its folder is missing or takes no new file (tried by creating
// and removing a temporary file there).
std::string BackupPathProblem(const std::string& path);
