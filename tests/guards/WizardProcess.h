/*
 * Builds a temporary folder with what an installation run needs, starts the program on it as a
 * child process and gathers the result. The JSON helpers describe the simulated terminal and the
 * package; a test may alter them before it hands them to WizardFolder, whose constructor writes
 * the files. Start forks a run and returns its process id, so that a test can signal it or start a
 * second one before Wait reaps it and reads its output. Runs of one folder share its locks and its
 * history.
 */
#pragma once
// zozi-upgrade --cli started as a technician would, against simulated terminals: a folder
// with keys, settings, a package and the simulation, runs started without waiting, signals
// sent to them, and what they printed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "package/PackageTestKit.h"
#include "scenario/ScenarioPackages.h"

namespace guards_test {

// A terminal with the course of an installation shortened, so that many runs fit in a test.
inline nlohmann::json QuickTerminal(nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json t = {{"id", "0071000456"},
                      {"description", "VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0"},
                      {"fw", "4.7.0"},
                      {"loader", "1.3.0"},
                      {"deviceNumber", 12345},
                      {"infoTail", " VESK 710 M online"},
                      {"dfuAttributes", 13},
                      {"firmwareSize", 4096},
                      {"pin", {{{"status", 0}, {"ms", 50}}}},
                      {"timing",
                       {{"initMs", 100},
                        {"reenumerateMs", 50},
                        {"downloadMs", 300},
                        {"holdAt100Ms", 100},
                        {"restartMs", 100},
                        {"settleMs", 20},
                        {"leaveAfterManifestMs", 20}}}};
  // Replaces whole top-level keys: an extra "timing" would drop every timing above that it does
  // not repeat. To change a single one, edit the returned object, as the upload case in
  // StopSignalTest.cpp does.
  t.update(extra);
  return t;
}

// Keep in step with QuickTerminal: loader 1.3.0 and device number 12345 are the same there, and
// its firmware 4.7.0 is the one listed in firmwareVersions. The vendor ID matches MakerUsbVendorId
// in the settings WizardFolder writes.
inline nlohmann::json OnePartPackage() {
  return {{"firmwareVersions", {"4.7.0"}},
          {"parts",
           {{{"name", "crosscert.bin"},
             {"type", "Firmware"},
             {"firmware", "4.7.1"},
             {"loader", "1.3.0"},
             {"deviceNumber", 12345},
             {"descriptor", "Cross cert list V1.2.3 pu"},
             {"suffix", {{"idVendor", "0x2ab7"}}}}}}};
}

inline nlohmann::json ThreeParts() {
  nlohmann::json p = OnePartPackage();
  // A copy, so it outlives the replacement of the parts list below; the three parts differ in name
  // and type alone.
  nlohmann::json firmware = p["parts"][0];
  nlohmann::json pretreatment = firmware, bootloader = firmware;
  pretreatment["name"] = "pretreatment.bin", pretreatment["type"] = "Pretreatment";
  bootloader["name"] = "bootloader.bin", bootloader["type"] = "Bootloader";
  p["parts"] = {pretreatment, bootloader, firmware};
  return p;
}

struct Outcome {
  int exitCode = -1;  // -1: ended by a signal (signal then says which)
  int signal = 0;
  double seconds = 0;
  std::string out, err;
};

class WizardFolder {
 public:
  explicit WizardFolder(const nlohmann::json& terminal = QuickTerminal(),
                        const nlohmann::json& package = OnePartPackage()) {
    std::string error, bytes, key, publicKey;
    // A constructor cannot use ASSERT_*, so a failed step is reported and the construction goes
    // on.
    EXPECT_TRUE(UseScenarioKeys(&error)) << error;
    EXPECT_TRUE(BuildScenarioPackage(package, "VESK710M_CrossCert_V1.2.3.ppu", &bytes, &error)) << error;
    pkg_test::WriteFile(Path("VESK710M_CrossCert_V1.2.3.ppu"), bytes);
    EXPECT_TRUE(WriteScenarioKeyFiles(m_dir.path().string(), &key, &publicKey, &error)) << error;
    pkg_test::WriteFile(Path("terminals.json"), nlohmann::json({{"terminals", {terminal}}}).dump());
    // Written after the key files, because WriteScenarioKeyFiles fills in the two paths used here.
    pkg_test::WriteFile(Path("zozi-upgrade.conf"),
                        "DeviceBackend=sim\nSimulationFile=" + Path("terminals.json") +
                            "\nMakerUsbVendorId=vid_2ab7\nPackageKeyFile=" + key +
                            "\nPackagePublicKeyFile=" + publicKey + "\n");
    std::filesystem::create_directories(Path("locks"));
    std::filesystem::create_directories(Path("state"));
  }

  std::string Path(const std::string& name) const { return m_dir / name; }
  // An environment variable of the runs started from now on, over the folder's own.
  void SetEnv(const std::string& name, const std::string& value) { m_env.emplace_back(name, value); }
  // The order counts: StopSignalTest.cpp overwrites args[4], the value of --device. Further
  // options go at the end.
  std::vector<std::string> Install(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"--settings",
                                     Path("zozi-upgrade.conf"),
                                     "--cli",
                                     "--device",
                                     "0071000456",
                                     "--package",
                                     Path("VESK710M_CrossCert_V1.2.3.ppu")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Started without waiting; its output goes to NAME.out and NAME.err.
  pid_t Start(const std::vector<std::string>& args, const std::string& name) const {
    // Runs alive together need different names, or they would write to the same files; a later run
    // may reuse a name, as O_TRUNC empties its files.
    const std::string out = Path(name + ".out"), err = Path(name + ".err");
    const std::string locks = Path("locks"), state = Path("state");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::setenv("ZOZI_UPGRADE_LOCK_DIR", locks.c_str(), 1);
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      ::setenv("LANG", "C.UTF-8", 1);
      // Set in the child only, so the test's own environment stays as it was.
      for (const auto& [name, value] : m_env) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(ZOZI_UPGRADE_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv needs the closing null pointer and returns only when it fails; the child then ends
      // with exit code 127, without running the test's exit handlers.
      argv.push_back(nullptr);
      ::execv(ZOZI_UPGRADE_PATH, argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Blocks until the run ends. Without `since`, the seconds count from about this call, not from
  // Start; StopSignalTest.cpp passes the moment of its signal.
  Outcome Wait(pid_t pid, const std::string& name,
               std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now()) const {
    Outcome o;
    int status = 0;
    // A run killed by SIGTERM gives exitCode -1 and signal 15; one that exits with 10 gives 10 and
    // 0. If waitpid fails, both keep their defaults, -1 and 0.
    if (::waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    }
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    o.out = pkg_test::ReadFile(Path(name + ".out"));
    o.err = pkg_test::ReadFile(Path(name + ".err"));
    return o;
  }

  // The attempts the runs recorded, oldest first, as `--history --json` shows them.
  std::vector<nlohmann::json> History() const {
    const Outcome shown =
        Wait(Start({"--settings", Path("zozi-upgrade.conf"), "--history", "--json"}, "history"), "history");
    // Output that is no JSON gives a discarded value instead of an exception, and so an empty
    // list: callers check for that before they use back().
    nlohmann::json newestFirst = nlohmann::json::parse(shown.out, nullptr, false);
    std::vector<nlohmann::json> records;
    if (newestFirst.is_array()) records.assign(newestFirst.rbegin(), newestFirst.rend());
    return records;
  }

 private:
  pkg_test::TempDir m_dir;
  // Applied in the order added, so the last value set for a name wins.
  std::vector<std::pair<std::string, std::string>> m_env;
};

}  // namespace guards_test
