#pragma once
// zozi-upgrade started as the technician starts it, on simulated terminals of the test's own
// folder with the scenario keys and the demo's three-part package: its output, exit code and
// history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "install/HistoryFile.h"
#include "scenario/ScenarioPackages.h"
#include "support/DemoPackageSpec.h"

namespace fleet_test {

using nlohmann::json;
namespace fs = std::filesystem;

// A terminal that installs a part in well under a second of real time.
inline json FastTerminal(const std::string& id, const json& extra = json::object()) {
  json t = test_packages::Terminal710(id, 60,
                                      {{"timing",
                                        {{"initMs", 60},
                                         {"reenumerateMs", 20},
                                         {"downloadMs", 150},
                                         {"holdAt100Ms", 60},
                                         {"restartMs", 60},
                                         {"settleMs", 10}}}});
  t.update(extra);
  return t;
}

using test_packages::Part;
using test_packages::ThreeParts;

inline std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
  return lines;
}

class FleetRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    const char* tmp = std::getenv("ZOZI_TEST_TMP");
    dir = fs::path(tmp ? tmp : "/tmp") / ("fleet-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "b");
    // Terminal locks of this test's own: tests run side by side on the same simulated IDs.
    fs::create_directories(dir / "locks");
    ::setenv("ZOZI_UPGRADE_LOCK_DIR", (dir / "locks").c_str(), 1);
    std::string keyFile, publicKeyFile;
    ASSERT_TRUE(WriteScenarioKeyFiles(dir.string(), &keyFile, &publicKeyFile, &error)) << error;
    std::ofstream(dir / "zozi-upgrade.conf") << "DeviceBackend=sim\nSimulationFile=terminals.json\n"
                                             << "PackageKeyFile=" << keyFile << "\n"
                                             << "PackagePublicKeyFile=" << publicKeyFile << "\n"
                                             << "MakerUsbVendorId=vid_2ab7\n";
    WritePackage(ThreeParts());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  void WritePackage(const json& spec) {
    std::string bytes, error;
    ASSERT_TRUE(BuildScenarioPackage(spec, "VESK710M_CrossCert_V1.2.3.ppu", &bytes, &error)) << error;
    std::ofstream(dir / "VESK710M_CrossCert_V1.2.3.ppu", std::ios::binary) << bytes;
  }
  void WriteTerminals(const std::vector<json>& terminals) {
    std::ofstream(dir / "terminals.json") << json{{"terminals", json(terminals)}}.dump(2);
  }

  // Starts zozi-upgrade --cli with the settings and package of the test and `args`.
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZOZI_UPGRADE_PATH,   "--cli",     "--settings",
                                    "zozi-upgrade.conf", "--package", "VESK710M_CrossCert_V1.2.3.ppu"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
      const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    output = Slurp(dir / "stdout.txt");
    errors = Slurp(dir / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

  // Waits until the output holds `text` (the run goes on meanwhile).
  bool WaitForOutput(const std::string& text, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Slurp(dir / "stdout.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The last summary event's terminals: ID -> outcome.
  std::map<std::string, std::string> Outcomes() const {
    std::map<std::string, std::string> outcomes;
    const std::vector<json> lines = JsonLines(output);
    if (lines.empty() || lines.back().value("event", "") != "summary") return outcomes;
    for (const json& t : lines.back()["terminals"]) outcomes[t["terminal"]] = t["outcome"];
    return outcomes;
  }
  // The terminals with a verified record in the history, with their number of such records.
  std::map<std::string, int> VerifiedRecords() const {
    std::map<std::string, int> verified;
    for (const json& record : ReadHistory((dir / "state/zozi-upgrade/history.db").string()))
      if (record.value("result", "") == "success") ++verified[record.value("terminal", "")];
    return verified;
  }

  fs::path dir;
  std::string output, errors;
};

}  // namespace fleet_test
