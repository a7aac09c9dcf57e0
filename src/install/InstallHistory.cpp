#include "install/InstallHistory.h"

#include <pwd.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "install/HistoryFile.h"
#include "package/FileDigest.h"

std::string CurrentUserName() {
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(::geteuid());
}

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void InstallHistory::SetPackage(const std::string& path) {
  if (m_path.empty()) return;
  m_packagePath = path;
  m_packageDigest = Sha256OfFile(path);
}

void InstallHistory::PartBegins(const std::string& terminal, const std::string& model,
                                const std::string& product, const std::string& versionBefore,
                                const std::string& part, const std::string& name, const std::string& backup) {
  if (m_path.empty()) return;
  if (!IsOpen()) {
    const size_t slash = m_packagePath.rfind('/');
    m_record = {{"time", UtcTimeText()},
                {"user", CurrentUserName()},
                {"via", m_via},
                {"terminal", terminal},
                {"model", model},
                {"product", product},
                {"versionBefore", versionBefore},
                {"versionAfter", nullptr},
                {"package", slash == std::string::npos ? m_packagePath : m_packagePath.substr(slash + 1)},
                {"sha256", m_packageDigest},
                {"parts", nlohmann::json::array()},
                {"backups", nlohmann::json::array()},
                {"result", nullptr},
                {"code", nullptr}};
    m_pending = false;
  }
  m_record["parts"].push_back({{"part", part}, {"name", name}, {"result", "started"}, {"code", nullptr}});
  if (!backup.empty()) {
    m_record["parts"].back()["backup"] = backup;
    m_record["backups"].push_back(backup);
  }
}

void InstallHistory::PartEnds(const std::string& result, const std::string& code) {
  if (!IsOpen() || m_record["parts"].empty()) return;
  m_record["parts"].back()["result"] = result;
  m_record["parts"].back()["code"] = code;
}

bool InstallHistory::AnyPartWritten() const {
  if (!IsOpen()) return false;
  for (const auto& part : m_record["parts"])
    if (part.value("result", "") == "written") return true;
  return false;
}

void InstallHistory::End(const std::string& result, const std::string& code, const std::string& versionAfter,
                         bool pending) {
  if (!IsOpen()) return;
  m_record["result"] = result;
  m_record["code"] = code;
  if (!versionAfter.empty()) m_record["versionAfter"] = versionAfter;
  m_pending = pending;
  if (!pending) Write();
}

void InstallHistory::Close(const std::string& result) {
  if (!IsOpen()) return;
  if (!m_pending) {
    m_record["result"] = result;
    if (m_record["code"].is_null()) m_record["code"] = "0";
  }
  Write();
}

void InstallHistory::Write() {
  if (!AppendHistoryRecord(m_path, m_record, &m_error)) {
    // The installation itself is not affected; the reason stays for whoever asks.
  }
  m_record = nullptr;
  m_pending = false;
}
