// A package key file that others may read, or that belongs to someone else, is refused by
// the key settings, by the wizard's start and by the package tool, each with the same clear
// message; the key itself never appears in what they print.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cli/CliExitCodes.h"
#include "package/PackageKeys.h"
#include "package/PackageTestKit.h"
#include "ppu/PpuRunner.h"
#include "support/KeyLeak.h"

namespace {

using ppu_test::RunResult;

struct KeyFileCase {
  const char* what;
  mode_t mode;
  bool otherOwner;
  const char* message;  // part of the refusal; none for a key file that is taken
};

const KeyFileCase kCases[] = {
    {"owner only", 0600, false, nullptr},
    {"owner read only", 0400, false, nullptr},
    {"group readable", 0640, false, "readable or writable by others; allow its owner only (chmod 600)"},
    {"others readable", 0604, false, "readable or writable by others; allow its owner only (chmod 600)"},
    {"everyone readable", 0644, false, "readable or writable by others; allow its owner only (chmod 600)"},
    {"group writable", 0620, false, "readable or writable by others; allow its owner only (chmod 600)"},
    {"another user's", 0600, true, "not owned by the current user"},
};

class KeyFile : public testing::TestWithParam<KeyFileCase> {
 protected:
  void SetUp() override {
    ClearPackageKeys();
    m_key = std::string(32, '\0');
    for (size_t i = 0; i < m_key.size(); ++i) m_key[i] = static_cast<char>(0x3C ^ (i * 29));
    pkg_test::WriteFile(m_dir / "package.key", m_key);
    chmod(KeyPath().c_str(), GetParam().mode);
    if (GetParam().otherOwner) {
      if (geteuid() != 0) GTEST_SKIP() << "only root can give the key file to another user";
      ASSERT_EQ(chown(KeyPath().c_str(), 65534, 65534), 0);
    }
    pkg_test::WriteFile(m_dir / "public.pem", pkg_test::TestKeyPair().publicKeyPem);
    pkg_test::WriteFile(m_dir / "terminals.json",
                        R"({"terminals": [{"id": "0071000123", "description": "VESK 710 M online"}]})");
    pkg_test::WriteFile(m_dir / "zozi-upgrade.conf",
                        "PackageKeyFile=package.key\n"
                        "PackagePublicKeyFile=public.pem\n"
                        "DeviceBackend=sim\n"
                        "SimulationFile=terminals.json\n");
  }
  void TearDown() override { ClearPackageKeys(); }

  std::string KeyPath() const { return m_dir / "package.key"; }
  void ExpectNoKey(const RunResult& r) const {
    const std::string leak = key_leak::Shows(r.All(), m_key);
    EXPECT_TRUE(leak.empty()) << leak;
  }

  pkg_test::TempDir m_dir;
  std::string m_key;
};

TEST_P(KeyFile, SettingsWizardStartAndToolAgree) {
  const KeyFileCase& c = GetParam();
  std::string error;
  const bool taken = ConfigurePackageKeys(KeyPath(), m_dir / "public.pem", &error);
  EXPECT_EQ(taken, c.message == nullptr) << error;
  EXPECT_TRUE(key_leak::Shows(error, m_key).empty());

  // The start reads the settings named with --settings; relative paths are taken from there.
  const RunResult start = ppu_test::RunProgram(ZOZI_UPGRADE_PATH,
                                               {"--settings", m_dir / "zozi-upgrade.conf", "--cli",
                                                "--device", "0071000123", "--package", m_dir / "absent.ppu"},
                                               m_dir.path().string());
  ExpectNoKey(start);
  const RunResult tool = ppu_test::RunPpu(
      {"inspect", "--key", KeyPath(), "--public-key", m_dir / "public.pem", m_dir / "absent.ppu"},
      m_dir.path().string());
  ExpectNoKey(tool);
  EXPECT_EQ(tool.exitCode, 1) << tool.All();
  if (c.message == nullptr) {
    // Past the keys: only the missing package is left to complain about.
    EXPECT_EQ(start.err.find("package key file"), std::string::npos) << start.err;
    EXPECT_NE(tool.err.find("cannot be opened"), std::string::npos) << tool.err;
    return;
  }
  EXPECT_NE(error.find(KeyPath()), std::string::npos) << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  EXPECT_EQ(start.exitCode, kCliSetup) << start.All();
  EXPECT_NE(start.err.find("zozi-upgrade: " + error + "\n"), std::string::npos) << start.err;
  // Nothing runs after a refused key: the result line alone says how the run ended.
  EXPECT_EQ(start.out.rfind("Result: setup failed", 0), 0u) << start.out;
  EXPECT_EQ(std::count(start.out.begin(), start.out.end(), '\n'), 1) << start.out;
  EXPECT_NE(tool.err.find("ppu inspect: " + error + "\n"), std::string::npos) << tool.err;
}

// Listing terminals reads no package, so no key file can end it; the support report
// checks both keys and says what it found, without a byte of the key, in a file for its
// owner alone that never replaces one already there.
TEST_P(KeyFile, ListAndSupportReportGoOnWithAnyKeyAndShowNone) {
  const KeyFileCase& c = GetParam();
  const std::string conf = m_dir / "zozi-upgrade.conf";
  const RunResult list =
      ppu_test::RunProgram(ZOZI_UPGRADE_PATH, {"--settings", conf, "-l"}, m_dir.path().string());
  ExpectNoKey(list);
  EXPECT_EQ(list.exitCode, 0) << list.All();
  EXPECT_NE(list.out.find("0071000123"), std::string::npos) << list.out;

  const std::string report = m_dir / "report.txt";
  const RunResult written = ppu_test::RunProgram(
      ZOZI_UPGRADE_PATH, {"--settings", conf, "--support-report", report}, m_dir.path().string());
  ExpectNoKey(written);
  ASSERT_EQ(written.exitCode, 0) << written.All();
  const std::string text = pkg_test::ReadFile(report);
  const std::string leak = key_leak::Shows(text, m_key);
  EXPECT_TRUE(leak.empty()) << leak;
  struct stat st {};
  ASSERT_EQ(stat(report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* part : {"== Program ==", "OpenSSL: ", "== System ==", "== Settings ==", "PackageKeyFile: ",
                           "== Key checks ==", "public key: accepted", "== Attached terminals ==",
                           "0071000123", "== Last attempts of the history ==", "== USB access =="})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  const std::string keyCheck = c.message == nullptr ? "package key: accepted" : std::string("refused: ");
  EXPECT_NE(text.find("package key: " + std::string(c.message == nullptr ? "accepted" : "refused: ")),
            std::string::npos)
      << keyCheck << "\n"
      << text;
  if (c.message != nullptr) {
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }

  const RunResult again = ppu_test::RunProgram(
      ZOZI_UPGRADE_PATH, {"--settings", conf, "--support-report", report}, m_dir.path().string());
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(pkg_test::ReadFile(report), text);
}

std::string CaseName(const testing::TestParamInfo<KeyFileCase>& info) {
  std::string name = info.param.what;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyFile, testing::ValuesIn(kCases), CaseName);

}  // namespace
