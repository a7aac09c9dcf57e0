#pragma once
// The versions of a result as one short text.
#include <nlohmann/json.hpp>
#include <string>

// The numbers of a result: {"firmware": "4.7.0", "loader": "1.2.0"} -> "4.7.0 +
// Loader 1.2.0"; empty for null.
std::string VersionNumbersText(const nlohmann::json& versions);
