// The bad packages of the wizard's scenarios (tests/scenarios/bad-packages/), built the same
// way and inspected and unpacked with the package tool: each is rejected with exit code 1 and
// the reason it was made for, in text and in JSON, nothing is written, nothing crashes, and
// the package key never shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "PpuRunner.h"
#include "package/PackageKeys.h"
#include "package/PackageTestKit.h"
#include "scenario/ScenarioFiles.h"
#include "scenario/ScenarioPackages.h"
#include "support/KeyLeak.h"

namespace {

namespace fs = std::filesystem;
using ppu_test::RunResult;

constexpr const char* kSignature = "bad signature";
constexpr const char* kTooShort = "too short";
constexpr const char* kCannotOpen = "cannot be opened";
constexpr const char* kMember = "member is missing or damaged";
constexpr const char* kWrongKey = "the catalog does not decrypt: wrong package key";
constexpr const char* kWrongName = "wrong file name: the package was renamed after it was built";
constexpr const char* kNotListed = "named in no \"File list\" element";
constexpr const char* kNoFirmware = "holds no \"Firmware\" file";

struct Row {
  const char* file;               // scenario/package, under tests/scenarios/bad-packages
  const char* reason;             // part of the reason the tool gives; none when the tool accepts it
  const char* ignored = nullptr;  // a catalog member the reader passes over for its type
};

const Row kRows[] = {
    {"damaged-in-transit/01-cut-in-catalog-header.ppu", kTooShort},
    {"damaged-in-transit/02-cut-in-catalog-data.ppu", kSignature},
    {"damaged-in-transit/03-cut-in-file-header.ppu", kSignature},
    {"damaged-in-transit/04-cut-in-file-data.ppu", kSignature},
    {"damaged-in-transit/05-cut-after-members.ppu", kSignature},
    {"damaged-in-transit/06-cut-in-trailer.ppu", kSignature},
    {"damaged-in-transit/07-under-512-bytes.ppu", kTooShort},
    {"damaged-in-transit/08-empty.ppu", kTooShort},
    {"damaged-in-transit/09-flip-catalog-header.ppu", kSignature},
    {"damaged-in-transit/10-flip-file-size-field.ppu", kSignature},
    {"damaged-in-transit/11-flip-catalog-data.ppu", kSignature},
    {"damaged-in-transit/12-flip-file-data.ppu", kSignature},
    {"damaged-in-transit/13-flip-after-members.ppu", kSignature},
    {"damaged-in-transit/14-flip-trailer.ppu", kSignature},
    {"broken-container/01-cut-in-catalog-header.ppu", kMember},
    {"broken-container/02-cut-in-catalog-data.ppu", kMember},
    {"broken-container/03-cut-in-file-header.ppu", kMember},
    {"broken-container/04-cut-in-file-data.ppu", kMember},
    {"broken-container/05-size-negative.ppu", kMember},
    {"broken-container/06-size-huge.ppu", kMember},
    {"broken-container/07-size-past-the-end.ppu", kMember},
    {"broken-container/08-size-non-octal.ppu", kMember},
    {"broken-container/09-size-blank.ppu", kMember},
    {"broken-container/10-size-zero.ppu", kMember},
    {"broken-container/11-member-missing.ppu", kMember},
    {"broken-container/12-surplus-member-first.ppu", kNotListed},
    {"bad-catalog/01-not-json.ppu",
     "the catalog decrypts but is not valid JSON: line 1, column 40: Unexpected end of text"},
    {"bad-catalog/02-no-firmware.ppu", kNoFirmware},
    {"bad-catalog/03-empty-file-list.ppu", kNoFirmware},
    {"bad-catalog/04-type-a-number.ppu", kNoFirmware,
     "\"File list\" element 1 / \"Type\" is a number, not a text"},
    // The reader ignores values of another type than the schema's: these load, with nothing to
    // install or no terminal type or no version, and the wizard refuses them (see the scenarios).
    {"bad-catalog/05-file-list-a-string.ppu", nullptr, "\"File list\" is a text, not an array: ignored"},
    {"bad-catalog/06-member-not-listed.ppu", kNotListed},
    // One block of the ciphertext changed before signing: the parser meets its garbage.
    {"bad-catalog/07-garbled-catalog.ppu",
     "the catalog decrypts but is not valid JSON: line 3, column 24: Unexpected `\\x0B` in object"},
    {"bad-catalog/08-top-level-an-array.ppu", nullptr,
     "the catalog is an array, not an object: nothing of it is read"},
    {"version-an-object/01-version-an-object.ppu", nullptr,
     "\"Terminal information\" / \"Firmware supported versions\" element 1 / \"Version\" is an object, not a "
     "text"},
    {"foreign-packages/01-renamed.ppu", kWrongName},
    {"foreign-packages/02-other-package-key.ppu", kWrongKey},
    {"foreign-packages/03-other-signer.ppu", kSignature},
    {"foreign-packages/04-folder.ppu", kCannotOpen},
    {"unreadable-file/01-mode-0.ppu", kCannotOpen},
    {"refusal-reasons-german/1-VESK710M_CrossCert (1).ppu", kWrongName},
    {"refusal-reasons-german/2-renamed.ppu", kWrongName},
    {"refusal-reasons-german/3-empty.ppu", kTooShort},
    {"refusal-reasons-german/4-damaged.ppu", kSignature},
    {"refusal-reasons-german/5-other-signer.ppu", kSignature},
};

fs::path ScenarioRoot() {
  return fs::path(ZOZI_SOURCE_DIR) / "tests" / "scenarios" / "bad-packages";
}

// The package key and public key of the scenario test run, as files for the tool.
class ScenarioKeyFiles {
 public:
  ScenarioKeyFiles() {
    std::string error;
    if (!UseScenarioKeys(&error)) ADD_FAILURE() << error;
    PackageKey key{};
    BuildPackageKey(key.data());
    m_key.assign(key.begin(), key.end());
    WipeMemory(key.data(), key.size());
    pkg_test::WriteFile(KeyFile(), m_key);
    chmod(KeyFile().c_str(), 0600);
    pkg_test::WriteFile(PublicKeyFile(), PackagePublicKeyPem());
  }
  std::string KeyFile() const { return m_dir / "package.key"; }
  std::string PublicKeyFile() const { return m_dir / "public.pem"; }
  const std::string& Key() const { return m_key; }
  std::string Scratch() const { return m_dir.path().string(); }

 private:
  pkg_test::TempDir m_dir;
  std::string m_key;
};

const ScenarioKeyFiles& Keys() {
  static const ScenarioKeyFiles keys;
  return keys;
}

nlohmann::json ScenarioFiles(const std::string& scenario) {
  std::ifstream in(ScenarioRoot() / (scenario + ".json"));
  return nlohmann::json::parse(in, nullptr, false).value("files", nlohmann::json::object());
}

// ppu inspect (text or --json), or ppu unpack into `folder` when one is given.
RunResult RunTool(const char* command, const std::string& package, bool json,
                  const std::string& folder = {}) {
  std::vector<std::string> args{command, "--key", Keys().KeyFile(), "--public-key", Keys().PublicKeyFile()};
  if (json) args.push_back("--json");
  args.push_back(package);
  if (!folder.empty()) args.push_back(folder);
  return ppu_test::RunPpu(args, Keys().Scratch());
}

class BadPackage : public testing::TestWithParam<Row> {};

TEST_P(BadPackage, ToolNamesTheReason) {
  const fs::path file = GetParam().file;
  const std::string scenario = file.parent_path().string(), name = file.filename().string();
  const nlohmann::json spec = ScenarioFiles(scenario).value(name, nlohmann::json());
  ASSERT_TRUE(spec.is_object()) << name << " is not a file of the scenario " << scenario;
  if (geteuid() == 0 && spec.contains("mode")) GTEST_SKIP() << "run as root: file modes do not stop root";

  ScenarioDirectory directory;  // the file built exactly as the scenario builds it
  std::string error;
  ASSERT_TRUE(directory.Create({{name, spec}}, ScenarioRoot().string(), &error)) << error;
  const std::string path = directory.Path() + "/" + name;
  const char* reason = GetParam().reason;
  const std::string folder = directory.Path() + "/parts";
  const RunResult runs[] = {RunTool("inspect", path, false), RunTool("inspect", path, true),
                            RunTool("unpack", path, false, folder)};
  for (const RunResult& r : runs) {
    EXPECT_EQ(r.exitCode, reason != nullptr ? 1 : 0) << "crashed or wrong exit code\n" << r.All();
    const std::string leak = key_leak::Shows(r.All(), Keys().Key());
    EXPECT_TRUE(leak.empty()) << leak;
    if (reason == nullptr) continue;
    EXPECT_NE(r.err.find(path + " rejected: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << "expected \"" << reason << "\" in\n" << r.err;
  }
  const nlohmann::json report = nlohmann::json::parse(runs[1].out, nullptr, false);
  if (const char* ignored = GetParam().ignored) {
    EXPECT_NE(runs[0].All().find(ignored), std::string::npos) << runs[0].All();
    bool named = false;
    for (const auto& note : report.value("catalogIgnored", nlohmann::json::array())) {
      named = named || note.get<std::string>().find(ignored) != std::string::npos;
    }
    EXPECT_TRUE(named) << runs[1].out;
  }
  if (reason == nullptr) return;
  EXPECT_EQ(report.value("accepted", true), false) << runs[1].out;
  EXPECT_NE(report.value("reason", std::string()).find(reason), std::string::npos) << runs[1].out;
  // A catalog that is not valid JSON names the parser's place and message apart as well.
  const bool jsonError = std::string(reason).find("not valid JSON") != std::string::npos;
  EXPECT_EQ(report.contains("catalogError"), jsonError) << runs[1].out;
  if (jsonError) {
    const nlohmann::json where = report["catalogError"];
    EXPECT_NE(std::string(reason).find("line " + std::to_string(where.value("line", 0)) + ", column " +
                                       std::to_string(where.value("column", 0)) + ": " +
                                       where.value("message", std::string("?"))),
              std::string::npos)
        << runs[1].out;
  }
  EXPECT_FALSE(fs::exists(folder)) << "nothing of a rejected package is written";
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string name = fs::path(info.param.file).replace_extension().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BadPackage, testing::ValuesIn(kRows), RowName);

// Every package of the bad-package scenarios has its row, and the sound control packages
// are accepted by the tool as they are by the wizard.
TEST(BadPackageTable, CoversEveryScenarioPackage) {
  for (const auto& entry : fs::directory_iterator(ScenarioRoot())) {
    if (entry.path().extension() != ".json") continue;
    const std::string scenario = entry.path().stem().string();
    const nlohmann::json files = ScenarioFiles(scenario);
    for (const auto& [name, spec] : files.items()) {
      const std::string file = scenario + "/" + name;
      if (name.find("good") != std::string::npos) {
        ScenarioDirectory directory;
        std::string error;
        ASSERT_TRUE(directory.Create({{name, spec}}, ScenarioRoot().string(), &error)) << error;
        const RunResult r = RunTool("inspect", directory.Path() + "/" + name, true);
        EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.All();
        continue;
      }
      bool listed = false;
      for (const Row& row : kRows) listed = listed || file == row.file;
      EXPECT_TRUE(listed) << file << " has no row in the table";
    }
  }
}

}  // namespace
