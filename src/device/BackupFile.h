#pragma once
// The backup of a terminal's firmware, written alike by every device backend: into an
// owner-only temporary file beside the chosen name, moved onto that name only once
// complete, so the name never holds half a backup. The temporary file is locked before it
// has a name and stays locked while it is written; one that a killed run left behind is
// removed by the next backup to the same name. A backup never replaces a file unless the
// user said so: when its name was taken meanwhile, the next free name beside it is used.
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
  // `mayReplace`: an existing file at `path` is replaced (the user confirmed it).
  bool Open(const std::string& path, std::string* error, bool mayReplace = false);
  bool Write(const uint8_t* data, size_t length);
  // Flushes, closes and moves it to the final name (`path`, or the next free name beside it
  // when that was taken meanwhile); on failure the temporary file is removed.
  bool Commit(std::string* error);
  void Discard();
  bool IsOpen() const { return m_fd >= 0; }

  const std::string& TemporaryPath() const { return m_tempPath; }
  // Where the backup went once committed; empty before.
  const std::string& CommittedPath() const { return m_committedPath; }

 private:
  std::string m_path;
  std::string m_tempPath;
  std::string m_committedPath;
  int m_fd = -1;
  bool m_mayReplace = false;
};

// The name of a backup's temporary file is the backup's name followed by this and six
// characters.
inline constexpr const char kBackupTemporarySuffix[] = ".partial-";

// "stem-N.ext" beside `path`: "stem" and "ext" split the name part at its last '.' (a
// leading '.' is part of the stem).
std::string NumberedBackupName(const std::string& path, int number);
// The number after which a taken `path` looks for a free name: N of a "stem-N.ext" name
// (a further part's name), else 1.
int BackupNameNumber(const std::string& path);
// Enough names for any package; a folder holding all of them is not one to write into.
inline constexpr int kMaxBackupNumber = 9999;

// Removes the temporary files that interrupted backups to `path` left in its folder: regular
// files of the current user named as above that no running backup holds locked. Returns how
// many were removed.
int RemoveBackupLeftovers(const std::string& path);

// Why no backup can be written to `path`, or empty when one can: it names a folder or
// another non-regular file, or its folder is missing or takes no new file (tried by creating
// and removing a temporary file there).
std::string BackupPathProblem(const std::string& path);
