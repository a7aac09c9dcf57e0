// Building a simulator from its JSON description (docs/simulator.md).
#include "device/sim/SimDeviceLibrary.h"
#include "package/SettingFile.h"

std::unique_ptr<SimDeviceLibrary> CreateSimDeviceLibrary(const nlohmann::json& terminals, const Clock& clock,
                                                         std::string* error) {
  SimConfig config;
  if (!ParseSimConfig(terminals, &config, error)) return nullptr;
  return std::make_unique<SimDeviceLibrary>(std::move(config), clock);
}

// Each failure returns null; where error is given, the message starts with the path, which is why
// the reason is first gathered in why.
std::unique_ptr<SimDeviceLibrary> LoadSimDeviceLibrary(const std::string& path, const Clock& clock,
                                                       std::string* error) {
  std::string text, why;
  if (!ReadSmallFile(path, kMaxSimulationFileBytes, &text, &why)) {
    if (error) *error = "cannot read " + path + ": " + why;
    return nullptr;
  }
  // With exceptions off, a syntax error yields a discarded value.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    if (error) *error = path + ": not valid JSON";
    return nullptr;
  }
  // Accepts the description bare or under a "simulator" key. The contains check must come first:
  // operator[] on a const json needs an existing key.
  const nlohmann::json& object = json.is_object() && json.contains("simulator") ? json["simulator"] : json;
  auto library = CreateSimDeviceLibrary(object, clock, &why);
  if (!library && error) *error = path + ": " + why;
  return library;
}
