/*
 * Turns a list of terminal IDs and a backup pattern into install targets, or into one sentence
 * that says why the list can't be used. PlanFleet walks the IDs in order and stops at the first
 * problem; it builds each backup path through BackupFileFor and compares paths by SameFileKey.
 * Nothing is created on disk, only the backup's folder is looked up.
 */
#include "fleet/FleetPlan.h"

#include <filesystem>
#include <map>

#include "device/TerminalIdentity.h"

namespace {

bool Kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// Two spellings of one file ("b/./x.bak", "b//x.bak") are the same backup.
std::string SameFileKey(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // On an error absolute() gives back an empty path, which would make unrelated files look equal,
  // so the path as written stands in.
  if (ec) absolute = path;
  return absolute.lexically_normal().string();
}

}  // namespace

std::string IdAsFileNamePart(const std::string& id) {
  std::string part;
  for (char c : id) part += Kept(c) ? c : '_';
  // The '_' goes in front of a leading dot and doesn't replace it: ".." becomes "_..", and an
  // empty ID becomes "_".
  if (part.empty() || part.front() == '.') part.insert(part.begin(), '_');
  return part;
}

std::string BackupFileFor(const std::string& pattern, const std::string& id) {
  static const std::string kId = "{id}";
  std::string file;
  size_t from = 0;
  // The search goes on behind the placeholder in the pattern, so inserted text is never expanded
  // again. "b/{id}.bak" with the ID "A/1" gives "b/A_1.bak".
  for (size_t at; (at = pattern.find(kId, from)) != std::string::npos; from = at + kId.size())
    file += pattern.substr(from, at - from) + IdAsFileNamePart(id);
  return file + pattern.substr(from);
}

bool PlanFleet(const std::vector<std::string>& ids, const std::string& pattern,
               std::vector<FleetTarget>* targets, texts::FleetSentence* problem) {
  using texts::FleetText;
  targets->clear();
  std::map<std::string, std::string> seenIds, seenFiles;
  for (const std::string& id : ids) {
    // emplace keeps the first entry, so it->second is the earlier spelling: "ab1" after "AB1" is
    // reported with both.
    if (auto [it, fresh] = seenIds.emplace(UpperCopy(id), id); !fresh) {
      *problem = it->second == id ? texts::FleetSentence{FleetText::NamedTwice, {id}}
                                  : texts::FleetSentence{FleetText::NamedTwiceAs, {id, it->second}};
      return false;
    }
    FleetTarget target{id, pattern.empty() ? "" : BackupFileFor(pattern, id)};
    if (!target.backup.empty()) {
      // Different IDs can still meet here: "A/1" and "A_1" both become "A_1".
      if (auto [it, fresh] = seenFiles.emplace(SameFileKey(target.backup), id); !fresh) {
        *problem = {pattern.find("{id}") == std::string::npos ? FleetText::SameBackupWithoutId
                                                              : FleetText::SameBackup,
                    {it->second, id, target.backup}};
        return false;
      }
    }
    // A folder that is not there would stop this terminal's run at its start, after others began.
    if (!target.backup.empty()) {
      const std::filesystem::path folder = std::filesystem::path(target.backup).parent_path();
      std::error_code ec;
      // An empty folder means the current directory and passes; a lookup that fails counts as not
      // there.
      if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        *problem = {FleetText::NoBackupFolder, {folder.string(), id}};
        return false;
      }
    }
    targets->push_back(std::move(target));
  }
  return true;
}
