#pragma once
// The scratch directory a scenario runs in: created with the files the scenario names,
// made the current directory, and removed again afterwards.
#include <nlohmann/json.hpp>
#include <string>

class ScenarioDirectory {
 public:
  ScenarioDirectory() = default;
  ~ScenarioDirectory();
  ScenarioDirectory(const ScenarioDirectory&) = delete;
  ScenarioDirectory& operator=(const ScenarioDirectory&) = delete;

  // Creates the directory with `files` and enters it; false with `error` on failure.
  bool Create(const nlohmann::json& files, const std::string& baseDir, std::string* error);
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_previous;
};
