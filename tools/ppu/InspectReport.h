#pragma once
// What ppu inspect shows of an accepted package, as JSON; the text form is rendered from it.
#include <nlohmann/json.hpp>
#include <string>

#include "base/PpuTypes.h"

nlohmann::ordered_json InspectReport(const std::string& path, const PpuPackage& package);
std::string RenderInspectText(const nlohmann::ordered_json& report);

// The catalog members the reader passed over for their type (also for a rejected package,
// whose catalog was read), and their text lines; nothing when there are none.
nlohmann::ordered_json CatalogIgnoredReport(const PpuPackage& package);
std::string RenderCatalogIgnored(const nlohmann::ordered_json& notes);
