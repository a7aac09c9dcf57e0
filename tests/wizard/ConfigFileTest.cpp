/*
 * Checks the way from a configuration file to the packages it names: the file is read, its text is
 * split at the dots into lower-case pieces, and the pieces are matched against a list of package
 * files. The listing tests check how such a list is made from a folder. Tests that need real files
 * build a scratch folder first and remove it at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "wizard/ConfigFile.h"
#include "wizard/PackageListing.h"

namespace fs = std::filesystem;

namespace {

// Starts empty even when a run that ended early left the folder behind. The path depends on `name`
// alone, so two tests must not share one.
fs::path ScratchDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("zozi-wizard-test-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary and closes at the end of the statement, so the bytes are written out
// before the code under test reads them.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lengths of 1 to 255 bytes pass, 0 and 256 give 1006. "\tMy File..X" becomes "my file" and "x":
// the leading tab goes, the blank inside stays, and the empty piece between the dots is dropped.
TEST(ConfigFile, SizeAndContentRules) {
  const fs::path dir = ScratchDir("ini");
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::vector<std::string> pieces;
  } cases[] = {
      {"empty", "", 1006, {}},
      {"too-long", std::string(256, 'a'), 1006, {}},
      {"max", std::string(255, 'a'), 0, {std::string(255, 'a')}},
      {"only-dots", "....", 0, {}},
      {"only-line-ends", "\r\n\r\n", 0, {}},
      {"eight-names", "a.b.c.d.e.f.g.h", 0, {"a", "b", "c", "d", "e", "f"}},
      {"model", "FW3.19_Model\n", 0, {"fw3", "19_model"}},
      {"blanks-kept", "\tMy File..X", 0, {"my file", "x"}},
      {"letters-beyond-ascii", "ÄRZTE_Übersicht.ÉTÉ", 0, {"ärzte_übersicht", "été"}},
      {"not-utf8-kept",
       "A\xC4"
       "B",
       0,
       {"a\xC4"
        "b"}},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / c.name;
    WriteFile(file, c.bytes);
    std::string text;
    EXPECT_EQ(ReadIniFile(file.string(), text), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(SplitIniPieces(text), c.pieces) << c.name;
    }
  }
  std::string text;
  EXPECT_NE(ReadIniFile((dir / "missing").string(), text), 0);
  fs::remove_all(dir);
}

// The result follows the order of the pieces, not of the files, and one piece without a package
// ("gamma") empties all of it.
TEST(ConfigFile, PiecesMatchPackageFilesWithoutExtension) {
  const std::vector<std::string> files = {"[sub]", "Alpha.PPU", "beta.ppu"};
  EXPECT_EQ(MatchIniPieces({"alpha"}, files), std::vector<std::string>{"Alpha.PPU"});
  EXPECT_EQ(MatchIniPieces({"beta", "alpha"}, files), (std::vector<std::string>{"beta.ppu", "Alpha.PPU"}));
  EXPECT_TRUE(MatchIniPieces({"alpha", "gamma"}, files).empty());
  // Letter case is ignored beyond ASCII too.
  EXPECT_EQ(MatchIniPieces({"ärzte"}, {"ÄRZTE.PPU"}), std::vector<std::string>{"ÄRZTE.PPU"});
}

// A folder is listed only when its own name ends like a package, so "Zeta" is left out. A leading
// dot hides files and folders alike.
TEST(PackageListing, MatchingFoldersFirstThenPackagesInAnyLetterCase) {
  const fs::path dir = ScratchDir("listing");
  for (const char* name : {"b.ppu", "A.PPU", "c.Ppu", "notes.txt", "x.ppux", ".ppu", ".hidden.ppu", "ppu"})
    WriteFile(dir / name, "x");
  for (const char* name : {"old", "Zeta", ".cache", "Archive.PPU", "backups.ppu", ".old.ppu"})
    fs::create_directories(dir / name);
  EXPECT_EQ(ListPackageFiles(dir.string()),
            (std::vector<std::string>{"[Archive.PPU]", "[backups.ppu]", "A.PPU", "b.ppu", "c.Ppu"}));
  EXPECT_TRUE(ListPackageFiles((dir / "missing").string()).empty());
  fs::remove_all(dir);
}

// Needs a file system that tells letter case apart: elsewhere "Alpha.ppu" and "alpha.PPU" would be
// one file.
TEST(PackageListing, SortedWithoutRegardToLetterCase) {
  const fs::path dir = ScratchDir("listing-order");
  for (const char* name : {"beta.ppu", "Alpha.ppu", "alpha.PPU", "Gamma.ppu", "ärger.ppu", "Zulu.ppu"})
    WriteFile(dir / name, "x");
  EXPECT_EQ(ListPackageFiles(dir.string()), (std::vector<std::string>{"Alpha.ppu", "alpha.PPU", "beta.ppu",
                                                                      "Gamma.ppu", "Zulu.ppu", "ärger.ppu"}));
  fs::remove_all(dir);
}

TEST(PackageListing, NoPackageNoEntry) {
  const fs::path dir = ScratchDir("listing-none");
  fs::create_directories(dir / "Documents");
  fs::create_directories(dir / ".cache");
  WriteFile(dir / "readme.txt", "x");
  EXPECT_TRUE(ListPackageFiles(dir.string()).empty());
  fs::remove_all(dir);
}

}  // namespace
