#include "wizard/BackupNames.h"

#include <filesystem>
#include <system_error>

namespace {

// Enough for any package; a folder holding all of them is not one to write into.
constexpr int kMaxNumber = 9999;

bool Exists(const std::string& path) {
  std::error_code ec;
  // A dangling link is taken as existing: writing through it would create its target.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  return !ec ? std::filesystem::exists(status) : ec != std::errc::no_such_file_or_directory;
}

}  // namespace

std::string FurtherBackupName(const std::string& chosen) {
  if (chosen.empty()) return {};
  const size_t slash = chosen.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = chosen.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = chosen.size();
  const std::string stem = chosen.substr(0, dot);
  const std::string extension = chosen.substr(dot);
  for (int number = 2; number <= kMaxNumber; ++number) {
    std::string candidate = stem + "-" + std::to_string(number) + extension;
    if (!Exists(candidate)) return candidate;
  }
  return {};
}
