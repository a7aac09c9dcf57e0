// Every *.json under tests/scenarios/ is a scenario; its expected transcript is the file of
// the same name ending in .expected.jsonl. ZOZI_UPDATE_EXPECTED=1 writes the transcripts
// instead of comparing (review the diff before committing it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scenario/ScenarioRunner.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ScenarioFiles() {
  std::vector<std::string> files;
  const fs::path root = fs::path(ZOZI_SOURCE_DIR) / "tests" / "scenarios";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  const fs::path root = fs::path(ZOZI_SOURCE_DIR) / "tests" / "scenarios";
  std::string name = fs::relative(info.param, root).replace_extension().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

class Scenario : public testing::TestWithParam<std::string> {};

TEST_P(Scenario, TranscriptMatches) {
  const std::string path = GetParam();
  // Root reads files of any mode, so a scenario about an unreadable file shows nothing then.
  const nlohmann::json scenario = nlohmann::json::parse(std::ifstream(path), nullptr, false);
  if (geteuid() == 0 && scenario.is_object() && scenario.contains("skipAsRoot")) {
    GTEST_SKIP() << "run as root: " << scenario["skipAsRoot"].get<std::string>();
  }
  ScenarioResult result = RunScenarioFile(path);
  ASSERT_TRUE(result.ok) << result.error;
  const std::vector<std::string> actual = result.transcript.Lines();
  const std::string expectedPath = path.substr(0, path.size() - 5) + ".expected.jsonl";
  if (std::getenv("ZOZI_UPDATE_EXPECTED") != nullptr) {
    std::ofstream out(expectedPath);
    for (const std::string& line : actual) out << line << '\n';
    GTEST_SKIP() << "wrote " << expectedPath;
  }
  const std::vector<std::string> expected = ReadLines(expectedPath);
  ASSERT_FALSE(expected.empty()) << "no expected transcript " << expectedPath;
  const size_t n = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(expected[i], actual[i]) << "first difference at line " << i + 1;
  EXPECT_EQ(expected.size(), actual.size()) << "transcript lengths differ";
}

INSTANTIATE_TEST_SUITE_P(All, Scenario, testing::ValuesIn(ScenarioFiles()), TestName);

// A scenario the runner cannot play is refused with a message naming the fault; none of
// them may reach a step (a fraction read as a control id has no defined value).
TEST(ScenarioRunner, RefusesWhatItCannotPlay) {
  const fs::path dir = fs::temp_directory_path();
  const struct {
    const char* scenario;
    const char* error;
  } cases[] = {
      {R"([1, 2])", "a scenario is a JSON object"},
      {R"({"steps": [{"snapshot": [1002, 1.01e41]}]})", "/steps/0/snapshot/1 is not a whole number"},
      {R"({"steps": [{"wait": 0.5}]})", "/steps/0/wait is not a whole number"},
      {R"({"simulator": {"terminals": [{"id": "1", "pin": [{"ms": 1e300}]}]}})",
       "/simulator/terminals/0/pin/0/ms is not a whole number"},
      {R"({"simulator": {"terminals": []}, "steps": [{"click": 5}]})", "bad scenario"},
  };
  for (const auto& c : cases) {
    const ScenarioResult result = RunScenario(nlohmann::json::parse(c.scenario), dir.string());
    EXPECT_FALSE(result.ok) << c.scenario;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.scenario << ": " << result.error;
  }
}

}  // namespace
