#pragma once
#include <string>
#include <vector>

// The package page's listing of a directory for the pattern "*.PPU": the sub-folders whose
// name ends in ".ppu" in square brackets first, then the files whose name ends in ".ppu",
// each in any letter case and each group sorted by name without regard to letter case.
// Hidden entries (a leading '.') are never listed.
std::vector<std::string> ListPackageFiles(const std::string& directory);
