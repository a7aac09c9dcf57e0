// Building a simulator from its JSON description (docs/simulator.md).
#include <fstream>

#include "device/sim/SimDeviceLibrary.h"

std::unique_ptr<SimDeviceLibrary> CreateSimDeviceLibrary(const nlohmann::json& terminals, const Clock& clock,
                                                         std::string* error) {
  SimConfig config;
  if (!ParseSimConfig(terminals, &config, error)) return nullptr;
  return std::make_unique<SimDeviceLibrary>(std::move(config), clock);
}

std::unique_ptr<SimDeviceLibrary> LoadSimDeviceLibrary(const std::string& path, const Clock& clock,
                                                       std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    if (error) *error = path + ": not valid JSON";
    return nullptr;
  }
  const nlohmann::json& object = json.is_object() && json.contains("simulator") ? json["simulator"] : json;
  std::string why;
  auto library = CreateSimDeviceLibrary(object, clock, &why);
  if (!library && error) *error = path + ": " + why;
  return library;
}
