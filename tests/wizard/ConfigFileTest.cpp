#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "wizard/ConfigFile.h"
#include "wizard/PackageListing.h"

namespace fs = std::filesystem;

namespace {

fs::path ScratchDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("zozi-wizard-test-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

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

TEST(ConfigFile, PiecesMatchPackageFilesWithoutExtension) {
  const std::vector<std::string> files = {"[sub]", "Alpha.PPU", "beta.ppu"};
  EXPECT_EQ(MatchIniPieces({"alpha"}, files), std::vector<std::string>{"Alpha.PPU"});
  EXPECT_EQ(MatchIniPieces({"beta", "alpha"}, files), (std::vector<std::string>{"beta.ppu", "Alpha.PPU"}));
  EXPECT_TRUE(MatchIniPieces({"alpha", "gamma"}, files).empty());
}

TEST(PackageListing, FoldersFirstThenPackagesInAnyLetterCase) {
  const fs::path dir = ScratchDir("listing");
  for (const char* name : {"b.ppu", "A.PPU", "c.Ppu", "notes.txt", "x.ppux", ".ppu"})
    WriteFile(dir / name, "x");
  fs::create_directories(dir / "old");
  EXPECT_EQ(ListPackageFiles(dir.string()),
            (std::vector<std::string>{"[old]", ".ppu", "A.PPU", "b.ppu", "c.Ppu"}));
  EXPECT_TRUE(ListPackageFiles((dir / "missing").string()).empty());
  fs::remove_all(dir);
}

}  // namespace
