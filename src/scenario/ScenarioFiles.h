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

// The files of the current directory, sorted by name, for the transcript: name, kind
// ("file", "dir", "link"), and for a file its size and whether only its owner may read or
// write it (the files the program writes for the user are owner-only). The six
// random characters of a temporary name ("x.partial-Ab12Cd") read "XXXXXX", so transcripts
// do not change from run to run.
nlohmann::json ListScenarioFiles();
