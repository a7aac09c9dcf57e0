#include "install/HistoryFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "base/PrintableText.h"
#include "install/HistoryProcess.h"
#include "install/Outcomes.h"
#include "install/VersionNumbers.h"
#include "texts/HistoryTexts.h"

namespace {

// A text field of a record read from disk; empty when it is missing or not a text.
std::string TextOf(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string DefaultHistoryPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.local/state";
  }
  return base + "/zozi-upgrade/history.db";
}

std::string EarlierHistoryPath(const std::string& path) {
  const std::string name = "history.db";
  if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0 ||
      (path.size() > name.size() && path[path.size() - name.size() - 1] != '/'))
    return {};
  return path.substr(0, path.size() - name.size()) + "history.jsonl";
}

std::vector<nlohmann::json> ReadHistory(const std::string& path, const HistoryQuery& query, int* skipped) {
  std::vector<nlohmann::json> records;
  std::string error;
  ForEachHistoryRecord(
      path, query,
      [&](nlohmann::json& record) {
        records.push_back(std::move(record));
        return true;
      },
      &error, skipped);
  return records;
}

std::vector<nlohmann::json> ReadHistory(const std::string& path, int* skipped) {
  return ReadHistory(path, HistoryQuery{}, skipped);
}

std::string HistoryVersionsText(const nlohmann::json& versions) {
  if (versions.is_string()) {
    std::string text = versions.get<std::string>();
    text.erase(text.find_last_not_of(' ') + 1);  // earlier records kept the display text
    return text.empty() ? "-" : text;
  }
  const std::string text = VersionNumbersText(versions);
  return text.empty() ? "-" : text;
}

std::string HistoryPartsText(const nlohmann::json& record) {
  const auto parts = record.find("parts");
  if (parts == record.end() || !parts->is_array() || parts->empty()) return "-";
  int written = 0;
  std::string count;
  for (const nlohmann::json& part : *parts) {
    if (!part.is_object()) continue;
    if (TextOf(part, "result") == "written") ++written;
    // "2/3": the package's count of parts follows the slash.
    const std::string counter = TextOf(part, "part");
    if (const size_t slash = counter.find('/'); count.empty() && slash != std::string::npos)
      count = counter.substr(slash + 1);
  }
  return std::to_string(written) + "/" + (count.empty() ? "?" : count);
}
