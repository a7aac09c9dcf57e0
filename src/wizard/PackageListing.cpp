#include "wizard/PackageListing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "wizard/LowerCase.h"

namespace fs = std::filesystem;

namespace {

// The pattern "*.PPU" of a file system that ignores letter case.
bool MatchesPattern(const std::string& name) {
  return name.size() >= 4 && LowerCaseText(name.substr(name.size() - 4)) == ".ppu";
}

// Without regard to letter case; names that differ only in case keep a fixed order.
bool NameBefore(const std::string& a, const std::string& b) {
  const std::string la = LowerCaseText(a), lb = LowerCaseText(b);
  return la != lb ? la < lb : a < b;
}

}  // namespace

std::vector<std::string> ListPackageFiles(const std::string& directory) {
  std::vector<std::string> folders, files;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || !MatchesPattern(name)) continue;
    std::error_code typeError;
    if (it->is_directory(typeError))
      folders.push_back(name);
    else
      files.push_back(name);
  }
  std::sort(folders.begin(), folders.end(), NameBefore);
  std::sort(files.begin(), files.end(), NameBefore);
  std::vector<std::string> listing;
  for (const std::string& folder : folders) listing.push_back("[" + folder + "]");
  listing.insert(listing.end(), files.begin(), files.end());
  return listing;
}
