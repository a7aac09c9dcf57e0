/*
 * Refuses each package build with an error text and accepts every key request.
 */
#include "headless/ScenarioPackages.h"

bool BuildScenarioPackage(const nlohmann::json&, const std::string&, std::string*, std::string* error) {
  *error = "packages cannot be built in scenarios yet";
  return false;
}

bool UseScenarioKeys(std::string*) {
  return true;
}
