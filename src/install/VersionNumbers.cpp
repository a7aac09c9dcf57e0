/*
 * Joins the firmware and loader versions of a JSON object into one text, treating a missing or
 * non-string member as empty.
 */
#include "install/VersionNumbers.h"

namespace {

std::string Text(const nlohmann::json& versions, const char* key) {
  const auto it = versions.find(key);
  return it != versions.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string VersionNumbersText(const nlohmann::json& versions) {
  if (!versions.is_object()) return {};
  const std::string firmware = Text(versions, "firmware");
  const std::string loader = Text(versions, "loader");
  if (loader.empty()) return firmware;
  // With only loader "1.2.0" this gives "? + Loader 1.2.0".
  return (firmware.empty() ? "?" : firmware) + " + Loader " + loader;
}
