#include "InstallTargets.h"

#include <algorithm>
#include <cstdlib>

#include "package/Compatibility.h"
#include "package/PartHeader.h"

namespace {

std::string ModelName(uint32_t model) {
  return "VESK " + std::to_string(model);
}

std::string Join(const std::vector<std::string>& items, const std::string& last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last : ", ";
    text += items[i];
  }
  return text;
}

std::string PartLabel(size_t index, const PartFacts& part) {
  return "part " + std::to_string(index + 1) + " (" + part.name + ")";
}

std::optional<std::string> TerminalTypeProblem(const std::optional<std::string>& type) {
  if (!type) return "the catalog names no \"Terminal type\"";
  for (uint32_t model : KnownTerminalModels())
    if (DecideTerminalType(type, model) == 0) return std::nullopt;
  std::vector<std::string> models;
  for (uint32_t model : KnownTerminalModels()) models.push_back(std::to_string(model));
  // Read as the wizard reads it: 0x is hexadecimal and a leading 0 octal.
  return "\"Terminal type\" \"" + *type + "\" reads as " +
         std::to_string(std::strtoul(type->c_str(), nullptr, 0)) + ", which is no terminal model (" +
         Join(models, " or ") + "): write the model number in decimal, e.g. \"" + models.front() + "\"";
}

// A part the wizard installs must name a cross-certificate list; an older header names none.
std::optional<std::string> CrossListProblem(size_t index, const PartFacts& part) {
  PartHeaderInfo header;
  if (ReadPartHeader(part.data, part.length, &header) != 0)
    return PartLabel(index, part) + ": its part header cannot be read";
  if (!header.versioned)
    return PartLabel(index, part) + " has an older header, which names no cross-certificate list";
  const std::string rule = " (the wizard installs only parts whose descriptor contains \"cross\")";
  if (!header.descriptor || header.descriptor->empty())
    return PartLabel(index, part) + " has no descriptor, so it names no cross-certificate list" + rule;
  if (!header.crossCert)
    return PartLabel(index, part) + ": its descriptor \"" + *header.descriptor +
           "\" names no cross-certificate list" + rule;
  return std::nullopt;
}

}  // namespace

const std::vector<uint32_t>& KnownTerminalModels() {
  static const std::vector<uint32_t> kModels = {710, 720};
  return kModels;
}

std::vector<std::string> PackWarnings(const PackageFacts& facts) {
  std::vector<std::string> warnings;
  if (auto problem = TerminalTypeProblem(facts.terminalType)) warnings.push_back(*problem);
  for (size_t i = 0; i < facts.parts.size(); ++i)
    if (auto problem = CrossListProblem(i, facts.parts[i])) warnings.push_back(*problem);
  return warnings;
}

InstallTargets DecideInstallTargets(const PackageFacts& facts) {
  InstallTargets targets;
  bool blocked = false;
  if (auto problem = TerminalTypeProblem(facts.terminalType)) {
    targets.problems.push_back(*problem);
    blocked = true;
  }

  const auto firmware = std::find_if(facts.parts.begin(), facts.parts.end(),
                                     [](const PartFacts& p) { return p.type == "Firmware"; });
  PartHeaderInfo firmwareHeader;
  if (firmware == facts.parts.end()) {
    targets.problems.push_back("the package has no firmware part");
    blocked = true;
  } else if (ReadPartHeader(firmware->data, firmware->length, &firmwareHeader) == 0 &&
             DecideCatalogVersion(facts.catalogVersion, firmwareHeader.headerWord) != 0) {
    targets.problems.push_back(
        "the wizard needs \"Catalog version\" 2 and a versioned header on the firmware part");
    blocked = true;
  }
  if (facts.firmwareSupported.empty()) {
    targets.problems.push_back(
        "\"Firmware supported versions\" lists no version, so no terminal's firmware fits");
    blocked = true;
  }

  // The first part is always started; the parts between it and the firmware are skipped
  // on terminals whose bootloader is listed as supported.
  bool beforeFirmwareOnly = false;
  for (size_t i = 0; i < facts.parts.size(); ++i) {
    const std::optional<std::string> problem = CrossListProblem(i, facts.parts[i]);
    if (!problem) continue;
    targets.problems.push_back(*problem);
    if (i == 0 || facts.parts[i].type == "Firmware" ||
        (firmware != facts.parts.end() && i > static_cast<size_t>(firmware - facts.parts.begin())))
      blocked = true;
    else
      beforeFirmwareOnly = true;
  }

  // A type that names no model has its problem above; the other models need no word.
  if (TerminalTypeProblem(facts.terminalType)) return targets;
  for (uint32_t model : KnownTerminalModels()) {
    if (DecideTerminalType(facts.terminalType, model) == 0) {
      if (!blocked) targets.model = model;
    } else {
      targets.notOn.emplace_back(model, "the catalog's \"Terminal type\" is \"" + *facts.terminalType + "\"");
    }
  }
  if (!targets.model) return targets;
  targets.conditions.push_back("firmware " + Join(facts.firmwareSupported, " or "));
  if (firmwareHeader.versioned)
    targets.conditions.push_back("device number " + std::to_string(firmwareHeader.deviceNumber));
  if (beforeFirmwareOnly)
    targets.conditions.push_back(
        "a bootloader listed as supported (so the parts before the firmware are skipped)");
  return targets;
}

PackageFacts FactsOfPackage(const PpuPackage& package) {
  PackageFacts facts;
  if (package.catalog) {
    facts.terminalType = package.catalog->terminalType;
    facts.catalogVersion = package.catalog->catalogVersion;
    // The list holds the versions in reverse document order.
    for (const PpuVersionNode* v = package.catalog->firmwareVersions.get(); v != nullptr; v = v->next.get())
      facts.firmwareSupported.insert(facts.firmwareSupported.begin(), v->text);
  }
  for (const PpuEntryNode* node = package.entries.get(); node != nullptr; node = node->next.get()) {
    const PpuEntry& e = *node->entry;
    facts.parts.push_back({e.Name(), e.Type(), e.data.data(), e.data.size()});
  }
  return facts;
}

nlohmann::ordered_json InstallTargetsJson(const InstallTargets& targets) {
  nlohmann::ordered_json notOn = nlohmann::ordered_json::array();
  for (const auto& [model, why] : targets.notOn)
    notOn.push_back({{"terminal", ModelName(model)}, {"why", why}});
  return {{"terminals", targets.model ? nlohmann::ordered_json::array({ModelName(*targets.model)})
                                      : nlohmann::ordered_json::array()},
          {"conditions", targets.conditions},
          {"problems", targets.problems},
          {"notOn", notOn}};
}

std::string RenderInstallTargets(const nlohmann::ordered_json& targets) {
  std::string text = "Installs on: ";
  if (targets["terminals"].empty()) {
    text += "no terminal\n";
  } else {
    text += targets["terminals"][0].get<std::string>() + " terminals";
    const std::vector<std::string> conditions = targets["conditions"];
    if (!conditions.empty()) text += " with " + Join(conditions, " and ");
    text += "\n";
  }
  for (const auto& problem : targets["problems"]) text += "  - " + problem.get<std::string>() + "\n";
  for (const auto& other : targets["notOn"])
    text += "Not on: " + other["terminal"].get<std::string>() + ": " + other["why"].get<std::string>() + "\n";
  return text;
}
