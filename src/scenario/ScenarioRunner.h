#pragma once
// Runs one scenario (format in docs/scenarios.md) and returns its transcript.
#include <nlohmann/json.hpp>
#include <string>

#include "scenario/Transcript.h"

struct ScenarioResult {
  bool ok = false;    // the scenario could be set up and played
  std::string error;  // why not
  Transcript transcript;
};

// `baseDir` resolves relative fixture paths named by the scenario.
ScenarioResult RunScenario(const nlohmann::json& scenario, const std::string& baseDir);
ScenarioResult RunScenarioFile(const std::string& path);
