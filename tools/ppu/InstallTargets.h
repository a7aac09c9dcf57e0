#pragma once
// Which terminals a package would install on, by the wizard's own rules, and why not:
// the catalog's terminal type against the models, the catalog version against the
// firmware part's header, the supported firmware versions, and a cross-certificate list
// in the descriptor of every part the wizard installs. ppu inspect shows it beside
// "accepted"; ppu pack warns of the problems before it writes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "package/PpuTypes.h"

struct PartFacts {
  std::string name;
  std::string type;  // "Pretreatment", "Bootloader", "Firmware"
  const uint8_t* data = nullptr;
  size_t length = 0;
};

struct PackageFacts {
  std::optional<std::string> terminalType;
  std::optional<std::string> catalogVersion;
  std::vector<std::string> firmwareSupported;
  std::vector<PartFacts> parts;  // in installation order
};

struct InstallTargets {
  std::optional<uint32_t> model;                        // the model whose terminals take the package
  std::vector<std::string> conditions;                  // what such a terminal must have besides
  std::vector<std::string> problems;                    // why terminals refuse it
  std::vector<std::pair<uint32_t, std::string>> notOn;  // other models and why not
};

// The terminal models the wizard knows (VESK 710 and 720).
const std::vector<uint32_t>& KnownTerminalModels();

InstallTargets DecideInstallTargets(const PackageFacts& facts);

// The facts of a loaded package.
PackageFacts FactsOfPackage(const PpuPackage& package);

// The problems ppu pack warns of: a terminal type that names no model, and parts whose
// header names no cross-certificate list.
std::vector<std::string> PackWarnings(const PackageFacts& facts);

nlohmann::ordered_json InstallTargetsJson(const InstallTargets& targets);
std::string RenderInstallTargets(const nlohmann::ordered_json& targets);
