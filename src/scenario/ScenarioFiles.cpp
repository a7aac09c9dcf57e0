#include "scenario/ScenarioFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "scenario/ScenarioPackages.h"

namespace fs = std::filesystem;

namespace {

bool IsSafeRelative(const std::string& name) {
  const fs::path p(name);
  if (name.empty() || p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::string HexToBytes(const std::string& hex, bool* ok) {
  std::string out;
  *ok = hex.size() % 2 == 0;
  for (size_t i = 0; *ok && i + 1 < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string byte = hex.substr(i, 2);
    const long v = std::strtol(byte.c_str(), &end, 16);
    if (end != byte.c_str() + 2) *ok = false;
    out += static_cast<char>(v);
  }
  return out;
}

}  // namespace

ScenarioDirectory::~ScenarioDirectory() {
  if (!m_previous.empty()) {
    std::error_code ec;
    fs::current_path(m_previous, ec);
  }
  if (!m_path.empty()) {
    std::error_code ec;
    // Entries made unreadable by a scenario must not keep the directory alive.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
  }
}

bool ScenarioDirectory::Create(const nlohmann::json& files, const std::string& baseDir, std::string* error) {
  std::string pattern = (fs::temp_directory_path() / "zozi-scenario-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot create a scratch directory";
    return false;
  }
  m_path = pattern;
  for (const auto& [name, spec] : files.items()) {
    if (!IsSafeRelative(name)) {
      *error = "file name must stay inside the scenario directory: " + name;
      return false;
    }
    const fs::path target = fs::path(m_path) / name;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (spec.value("dir", false)) {
      fs::create_directories(target, ec);
      continue;
    }
    std::string bytes;
    if (spec.contains("text")) {
      bytes = spec["text"].get<std::string>();
    } else if (spec.contains("hex")) {
      bool ok = false;
      bytes = HexToBytes(spec["hex"].get<std::string>(), &ok);
      if (!ok) {
        *error = "bad hex text for " + name;
        return false;
      }
    } else if (spec.contains("copy")) {
      std::ifstream in(fs::path(baseDir) / spec["copy"].get<std::string>(), std::ios::binary);
      if (!in) {
        *error = "cannot read fixture " + spec["copy"].get<std::string>();
        return false;
      }
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    } else if (spec.contains("package")) {
      if (!BuildScenarioPackage(spec["package"], target.filename().string(), &bytes, error)) return false;
    }
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      *error = "cannot write " + name;
      return false;
    }
    out.close();
    if (spec.contains("mode")) ::chmod(target.c_str(), static_cast<mode_t>(spec["mode"].get<int>()));
  }
  m_previous = fs::current_path().string();
  fs::current_path(m_path);
  return true;
}

nlohmann::json ListScenarioFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& name : names) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) continue;
    std::string shown = name;
    const size_t partial = shown.rfind(".partial-");
    if (partial != std::string::npos && shown.size() == partial + 15) shown.replace(partial + 9, 6, "XXXXXX");
    nlohmann::json item{{"name", shown}};
    if (S_ISREG(st.st_mode)) {
      item["kind"] = "file";
      item["size"] = st.st_size;
      item["ownerOnly"] = (st.st_mode & 077) == 0;
    } else {
      item["kind"] = S_ISDIR(st.st_mode) ? "dir" : S_ISLNK(st.st_mode) ? "link" : "other";
    }
    list.push_back(item);
  }
  return list;
}
