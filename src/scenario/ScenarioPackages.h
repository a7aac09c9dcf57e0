#pragma once
// Packages built on the fly for scenarios, signed with a key set made for the test run.
#include <nlohmann/json.hpp>
#include <string>

// Builds the bytes of a package file named `fileName` from its description (parts with
// their headers, catalog, and how to spoil it). False with `error` when it cannot.
bool BuildScenarioPackage(const nlohmann::json& spec, const std::string& fileName, std::string* bytes,
                          std::string* error);

// Makes the package reader use the scenario key set (created once per process).
bool UseScenarioKeys(std::string* error);
// Makes both key sets now (the second stands for packages made for someone else), so a
// caller that times each run does not count the RSA key generation in the first one that
// needs them.
bool MakeAllScenarioKeys(std::string* error);

// Writes the scenario key set as the settings name it: the package key (mode 0600) and the
// public key (PEM) in `dir`, for a program started with them.
bool WriteScenarioKeyFiles(const std::string& dir, std::string* keyFile, std::string* publicKeyFile,
                           std::string* error);
