#pragma once
// What ppu inspect shows of an accepted package, as JSON; the text form is rendered from it.
#include <nlohmann/json.hpp>
#include <string>

#include "package/PpuTypes.h"

nlohmann::ordered_json InspectReport(const std::string& path, const PpuPackage& package);
std::string RenderInspectText(const nlohmann::ordered_json& report);
