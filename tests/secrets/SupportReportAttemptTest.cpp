// The support report keeps the attempt that failed: after a run whose terminal was unplugged
// in the middle of a part and a later run with a mistyped setting, the report is about the
// failed attempt, holds its log with the terminal's traffic, and every fact of the system
// support asks for, with no key content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "package/PackageTestKit.h"
#include "ppu/PpuRunner.h"
#include "scenario/ScenarioPackages.h"
#include "support/DemoPackageSpec.h"
#include "support/KeyLeak.h"

namespace {

using ppu_test::RunResult;

// The lines of `text` from the section titled `title` to the next section.
std::string SectionOf(const std::string& text, const std::string& title) {
  const size_t start = text.find("\n== " + title);
  if (start == std::string::npos) return {};
  const size_t end = text.find("\n== ", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(SupportReport, KeepsTheFailedAttemptsLogAfterALaterRun) {
  pkg_test::TempDir dir;
  const std::filesystem::path base = dir.path();
  // The history and the logs of this test alone.
  ::setenv("XDG_STATE_HOME", (base / "state").c_str(), 1);
  // Run where the settings name their files relative to: the report makes them absolute.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(base);
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{before};
  std::string keyFile, publicKeyFile, error;
  ASSERT_TRUE(WriteScenarioKeyFiles(base.string(), &keyFile, &publicKeyFile, &error)) << error;
  std::string package;
  ASSERT_TRUE(
      BuildScenarioPackage(test_packages::ThreeParts(), "VESK710M_CrossCert_V1.2.3.ppu", &package, &error))
      << error;
  pkg_test::WriteFile(base / "VESK710M_CrossCert_V1.2.3.ppu", package);
  // The download of the first part lasts far beyond the unplugging, whenever the run gets there.
  nlohmann::json terminal =
      test_packages::Terminal710("0071000123", 300, {{"timing", {{"downloadMs", 3600000}}}});
  pkg_test::WriteFile(
      base / "terminals.json",
      nlohmann::json{{"terminals", {terminal}},
                     {"events", {{{"atMs", 12000}, {"action", "unplug"}, {"terminal", "0071000123"}}}}}
          .dump());
  const std::string settings =
      "DeviceBackend=sim\nSimulationFile=terminals.json\nMakerUsbVendorId=vid_2ab7\n";
  pkg_test::WriteFile(base / "good.conf", settings + "PackageKeyFile=" + keyFile +
                                              "\nPackagePublicKeyFile=" + publicKeyFile + "\n");
  pkg_test::WriteFile(base / "mistyped.conf", settings + "PackageKeyFiel=" + keyFile +
                                                  "\nPackagePublicKeyFile=" + publicKeyFile + "\n");
  const std::vector<std::string> install = {"--cli", "--device", "0071000123", "--package",
                                            "VESK710M_CrossCert_V1.2.3.ppu"};
  auto withSettings = [](const std::string& conf, std::vector<std::string> args) {
    args.insert(args.begin(), {"--settings", conf});
    return args;
  };

  const RunResult failed =
      ppu_test::RunProgram(ZOZI_UPGRADE_PATH, withSettings("good.conf", install), base.string());
  ASSERT_EQ(failed.exitCode, 1) << failed.All();
  const RunResult mistyped =
      ppu_test::RunProgram(ZOZI_UPGRADE_PATH, withSettings("mistyped.conf", install), base.string());
  ASSERT_NE(mistyped.exitCode, 0) << mistyped.All();
  const RunResult saved = ppu_test::RunProgram(
      ZOZI_UPGRADE_PATH, withSettings("good.conf", {"--support-report", "report.txt"}), base.string());
  ASSERT_EQ(saved.exitCode, 0) << saved.All();
  const std::string report = pkg_test::ReadFile(base / "report.txt");

  // About the failed attempt, whose log comes first and holds the terminal's traffic.
  const size_t about = report.find("About attempt ");
  ASSERT_NE(about, std::string::npos) << report;
  const std::string id = report.substr(about + 14, 16);
  EXPECT_NE(report.find("0071000123  failed", about), std::string::npos) << report.substr(about, 120);
  const std::string log = SectionOf(report, "Log of attempt " + id + " (the attempt this report is about)");
  ASSERT_FALSE(log.empty()) << report;
  for (const char* wanted : {"=== run ", "via cli", "RAVDeviceFirmwareUpgrade",
                             "poll: phase 0 initialisation", "poll: phase 1 download", "DFU state dfuIDLE",
                             "DFU state dfuDNBUSY", "more times, the last at this time", "bus: removal of",
                             "bus: arrival of", "ended with status", "<welcome notice, "})
    EXPECT_NE(log.find(wanted), std::string::npos) << wanted << "\n" << log;
  EXPECT_EQ(log.find("\\x5Cx5C"), std::string::npos) << "the log's lines are escaped once\n" << log;

  // Every fact of the system, the paths absolute.
  const std::string cwd = std::filesystem::canonical(base).string();
  for (const std::string& wanted :
       {std::string("udev rules naming the maker's vendor id:"),
        std::string("the maker's devices on the USB tree:"), std::string("\nsession: "),
        std::string("\nseat: "), std::string(", groups: "), std::string("\npackage: "),
        std::string("\nOpenSSL: "), std::string("\nlibusb: "), std::string("loaded: libjsonparser"),
        std::string("working directory: ") + cwd, std::string("files read: ") + cwd + "/good.conf",
        std::string("SimulationFile=") + cwd + "/terminals.json", std::string("PackageKeyFile: ") + keyFile,
        std::string("== Notices named in the logs ==")})
    EXPECT_NE(report.find(wanted), std::string::npos) << wanted;
  // The notice is told once, however many logs name it.
  const std::string welcome = SectionOf(report, "Notices named in the logs");
  EXPECT_NE(welcome.find(" notice, "), std::string::npos) << welcome;

  // No key's content, not even in part.
  const std::string key = pkg_test::ReadFile(keyFile);
  ASSERT_FALSE(key.empty());
  const std::string leak = key_leak::Shows(report, key);
  EXPECT_TRUE(leak.empty()) << leak;
}

}  // namespace
