/*
 * Checks the conversion of layout filter strings to Qt name filters and the test for wildcards in
 * a file name, both without opening a dialog.
 */
#include <gtest/gtest.h>

#include "ui/FileFilter.h"

namespace {

// Pairs lacking a pattern vanish, those lacking a name show the pattern instead.
TEST(FileFilter, LayoutFiltersBecomeQtFilters) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"PPU Files (*.ppu) |*.ppu|All Files (*.*) |*.*||",
       {"PPU Files (*.ppu) (*.ppu)", "All Files (*.*) (*)"}},
      {"PPU Backup Files (*.bak) |*.bak|All Files (*.*) |*.*||",
       {"PPU Backup Files (*.bak) (*.bak)", "All Files (*.*) (*)"}},
      {"Old and new|*.bak; *.old||", {"Old and new (*.bak *.old)"}},
      {"|*.txt||", {"*.txt (*.txt)"}},
      {"No pattern||Text|*.txt||", {"Text (*.txt)"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

// A * or ? anywhere marks a pattern.
TEST(FileFilter, OnlyAWildcardNameNamesNoFile) {
  EXPECT_TRUE(IsWildcardName("*.ppu"));
  EXPECT_TRUE(IsWildcardName("backup?.bak"));
  EXPECT_FALSE(IsWildcardName("backup.bak"));
}

}  // namespace
