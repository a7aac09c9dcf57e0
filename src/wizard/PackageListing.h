#pragma once
#include <string>
#include <vector>

// The package page's listing of a directory: sub-folders in square brackets first, then
// the files whose extension is ".ppu" in any letter case, each group sorted by name.
std::vector<std::string> ListPackageFiles(const std::string& directory);
