// Scenario files drive the whole wizard against simulated terminals: any text must either be
// refused with a message or play to its end, in a scratch directory that is removed again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "scenario/ScenarioPackages.h"
#include "scenario/ScenarioRunner.h"

namespace {

// Virtual time a scenario may ask for: an installation polls every 5 ms, so a scenario
// that waits for hours is slow by design, not a finding.
constexpr uint64_t kVirtualTimeBudgetMs = 120000;

// A path that stays inside the scenario's scratch directory.
bool StaysInside(const std::string& path) {
  const std::filesystem::path p(path);
  if (p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// Scenarios are trusted test files: their file answers may name any path, and a backup
// is written wherever they say; fixtures are read from anywhere. The fuzzer runs as whoever starts it, so it
// keeps every file answer inside the scratch directory and the virtual time within its budget.
bool Admissible(const nlohmann::json& scenario) {
  if (scenario.is_object() && scenario.contains("files") && scenario["files"].is_object())
    for (const auto& [name, spec] : scenario["files"].items())
      if (spec.is_object() && spec.contains("copy") && spec["copy"].is_string() &&
          !StaysInside(spec["copy"].get<std::string>()))
        return false;
  const nlohmann::json* steps =
      scenario.is_object() && scenario.contains("steps") ? &scenario["steps"] : nullptr;
  if (steps == nullptr || !steps->is_array()) return true;
  uint64_t total = 0;
  for (const nlohmann::json& step : *steps) {
    if (!step.is_object()) continue;
    if (step.contains("file") && step["file"].is_string() && !StaysInside(step["file"].get<std::string>()))
      return false;
    for (const char* key : {"wait", "openFor"}) {
      if (!step.contains(key) || !step[key].is_number()) continue;
      const double ms = step[key].get<double>();
      if (ms > double(kVirtualTimeBudgetMs)) return false;
      if (ms > 0) total += static_cast<uint64_t>(ms);
    }
  }
  return total <= kVirtualTimeBudgetMs;
}

}  // namespace

// The scenario key sets are RSA-4096 pairs made once per process: made here, their
// generation (seconds on a busy machine) does not count against the first input's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string error;
  FUZZ_CHECK(MakeAllScenarioKeys(&error));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nlohmann::json scenario = nlohmann::json::parse(data, data + size, nullptr, false);
  if (scenario.is_discarded() || !Admissible(scenario)) return 0;

  const std::filesystem::path before = std::filesystem::current_path();
  const ScenarioResult result = RunScenario(scenario, before.string());
  FUZZ_CHECK(result.ok || !result.error.empty());
  // The run leaves the caller's directory as it found it.
  FUZZ_CHECK(std::filesystem::current_path() == before);
  return 0;
}
