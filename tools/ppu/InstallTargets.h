#pragma once
// Which terminals a package would install on, and why not: the wizard's own checks before
// each part (package/PartStartChecks.h) run on the terminals the package could be meant
// for (each known model at each supported firmware version, with the firmware part's
// device number, its bootloader listed or not). ppu inspect shows the answer as
// "Accepted" and "Installs on"; ppu pack and ppu mkpart refuse what no terminal takes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/PpuTypes.h"
#include "package/PackageFit.h"

struct InstallTargets {
  std::optional<uint32_t> model;                        // the model whose terminals take the package
  std::vector<std::string> conditions;                  // what such a terminal must have besides
  std::vector<std::string> problems;                    // why terminals refuse it
  std::vector<std::pair<uint32_t, std::string>> notOn;  // other models and why not
};

// The terminal models the wizard knows (VESK 710 and 720).
const std::vector<uint32_t>& KnownTerminalModels();

InstallTargets DecideInstallTargets(const PackageFacts& facts);

// Why no terminal would take the package; empty when some terminal takes it.
std::vector<std::string> PackWarnings(const PackageFacts& facts);
// Why no terminal would take the part as the firmware of a package that fits it in every
// other way (catalog version 2, its model, its firmware version supported).
std::vector<std::string> LonePartProblems(const PartFacts& part);

nlohmann::ordered_json InstallTargetsJson(const InstallTargets& targets);
std::string RenderInstallTargets(const nlohmann::ordered_json& targets);
