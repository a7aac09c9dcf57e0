#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "wizard/BackupNames.h"

namespace fs = std::filesystem;

namespace {

TEST(BackupNames, FurtherPartsNeverNameAnExistingFile) {
  const fs::path dir = fs::temp_directory_path() / "zozi-backup-names-test";
  fs::remove_all(dir);
  fs::create_directories(dir / "old.d");
  const std::string d = dir.string() + "/";
  for (const char* existing : {"taken.bak", "taken-2.bak", "taken-3.bak"}) std::ofstream(d + existing) << "x";
  fs::create_directories(dir / "folder-2.bak");
  fs::create_symlink(dir / "nowhere", dir / "link-2.bak");
  struct Case {
    std::string chosen, further;
  } cases[] = {
      {d + "terminal.bak", d + "terminal-2.bak"},
      {d + "taken.bak", d + "taken-4.bak"},            // earlier backups stay as they are
      {d + "folder.bak", d + "folder-3.bak"},          // a folder of that name is not written into
      {d + "link.bak", d + "link-3.bak"},              // nor a link, even one that leads nowhere
      {d + "archive.tar.gz", d + "archive.tar-2.gz"},  // the last dot of the name
      {d + "old.d/backup", d + "old.d/backup-2"},      // a dot in a folder name is not the extension
      {d + ".bak", d + ".bak-2"},                      // a leading dot belongs to the name
      {"relative.bak", "relative-2.bak"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FurtherBackupName(c.chosen), c.further) << c.chosen;
  fs::remove_all(dir);
}

}  // namespace
