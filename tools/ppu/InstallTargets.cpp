/*
 * Finds out which terminal model would take a package by trying it on imagined terminals, with no
 * device attached. DecideInstallTargets has ImaginedTerminals make the candidates for each known
 * model and sends each through WalkParts; one candidate without a refusal is enough to name the
 * model. If all are refused, the refusal that came furthest through the parts and checks is put
 * into words by RefusalText. The result is turned into JSON, and the text form is rendered from
 * that JSON. PackWarnings and LonePartProblems ask the same question and keep only the problems.
 */
#include "InstallTargets.h"

#include <algorithm>
#include <cstdlib>

#include "base/Versions.h"
#include "device/DeviceLibrary.h"
#include "package/Compatibility.h"
#include "package/PartHeader.h"
#include "package/PartStartChecks.h"

namespace {

std::string ModelName(uint32_t model) {
  return "VESK " + std::to_string(model);
}

// last stands before the final item only: a, b, c with " or " gives "a, b or c". A single item is
// returned alone, and no items give an empty text.
std::string Join(const std::vector<std::string>& items, const std::string& last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last : ", ";
    text += items[i];
  }
  return text;
}

// The index counts from 0 and the label from 1, so index 0 reads "part 1".
std::string PartLabel(size_t index, const PartFacts& part) {
  return "part " + std::to_string(index + 1) + " (" + part.name + ")";
}

// None means that the type fits at least one known model, not a particular one. It also means that
// the type is present, which lets DecideInstallTargets dereference it.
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

// Why a part names no cross-certificate list; none when it names one.
std::optional<std::string> CrossListProblem(size_t index, const PartFacts& part) {
  // The tests go from the whole header down to its descriptor, and each one permits the next: the
  // descriptor is dereferenced last only because an absent one has already returned.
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

// The refusal in the words of the package: which field or option to change.
std::string RefusalText(const PackageFacts& facts, const PartRefusal& r) {
  const PartFacts& part = facts.parts[r.part];
  switch (r.check) {
    // The result is dereferenced without a test, so CrossListProblem must find a cause whenever
    // WalkParts refuses with CrossList. Keep the two conditions in step.
    case PartCheck::CrossList: return *CrossListProblem(r.part, part);
    case PartCheck::CatalogVersion:
      if (!FirmwareIndex(facts)) return "the package has no firmware part";
      return "the wizard needs \"Catalog version\" 2 and a versioned header on the firmware part";
    case PartCheck::TerminalType:
      return TerminalTypeProblem(facts.terminalType).value_or("the terminal type does not fit");
    case PartCheck::SupportedVersions:
      if (facts.firmwareSupported.empty())
        return "\"Firmware supported versions\" lists no version, so no terminal's firmware fits";
      return "no version in \"Firmware supported versions\" (" + Join(facts.firmwareSupported, ", ") +
             ") is one a terminal reports";
    case PartCheck::FirmwareEntry:
      return PartLabel(r.part, part) + " is passed over, but no firmware part follows it";
    // One check has several causes, told apart by the header of the firmware part, or of the
    // refused part when there is no firmware. The device number is looked at first, then the
    // firmware version; what remains is a matter of header form and mode.
    case PartCheck::TargetVersion: {
      PartHeaderInfo header;
      const std::optional<size_t> firmware = FirmwareIndex(facts);
      const PartFacts& f = facts.parts[firmware.value_or(r.part)];
      ReadPartHeader(f.data, f.length, &header);
      if (header.deviceNumber == 0)
        return "the firmware part names device number 0, so no terminal in run-time mode takes it "
               "(make it with ppu mkpart --device-number N, the device number of the terminals it is for)";
      if (header.fwValue == 0) return PartLabel(r.part, part) + " names no firmware version";
      return "only terminals with BCD versions are supported, and these take a versioned firmware part "
             "in DFU mode only";
    }
  }
  // Each case above returns, so only a check without a case gets here and is described by its
  // general rule.
  return PartCheckRule(r.check);
}

// Pairs each supported firmware version with each bootloader choice: two firmware versions and one
// listed bootloader give 2 x 2 = 4 terminals. The list is never empty, so the caller always gets
// an acceptance or a refusal.
std::vector<TerminalFacts> ImaginedTerminals(const PackageFacts& facts, uint32_t model) {
  uint32_t deviceNumber = 1;  // any: the part names none
  if (const std::optional<size_t> firmware = FirmwareIndex(facts)) {
    PartHeaderInfo header;
    const PartFacts& f = facts.parts[*firmware];
    if (ReadPartHeader(f.data, f.length, &header) == 0 && header.deviceNumber != 0)
      deviceNumber = header.deviceNumber;
  }
  // The default triple comes first and stands for a terminal whose bootloader is not listed.
  // DecideInstallTargets recognises it by the major number kVersionAbsent.
  std::vector<VersionTriple> loaders{VersionTriple{}};
  for (const std::string& text : facts.bootloaderSupported) loaders.push_back(ParseVersionGroups(text));
  std::vector<TerminalFacts> terminals;
  for (const std::string& text : facts.firmwareSupported)
    for (const VersionTriple& loader : loaders)
      terminals.push_back({model, text, ParseVersionGroups(text), loader, deviceNumber});
  // Without a supported version the checks still say where the package fails first.
  if (terminals.empty()) terminals.push_back({model, "", VersionTriple{}, VersionTriple{}, deviceNumber});
  return terminals;
}

// A later part wins, and within one part the later check, so the user reads about the obstacle
// that remains after all the others were passed. The checks are compared by their enum values, so
// the order of the enumerators in PartCheck matters here. Equal refusals are not further, and the
// first one found is kept.
bool FurtherThan(const PartRefusal& a, const PartRefusal& b) {
  return a.part != b.part ? a.part > b.part : static_cast<int>(a.check) > static_cast<int>(b.check);
}

}  // namespace

// The order matters: the first model is the example in the terminal type message and the model
// assumed for a lone part.
const std::vector<uint32_t>& KnownTerminalModels() {
  static const std::vector<uint32_t> kModels = {710, 720};
  return kModels;
}

// A package that no model takes yields exactly one text, the furthest refusal; a package that some
// model takes yields none, even if other models are ruled out.
std::vector<std::string> PackWarnings(const PackageFacts& facts) {
  const InstallTargets targets = DecideInstallTargets(facts);
  return targets.model ? std::vector<std::string>{} : targets.problems;
}

std::vector<std::string> LonePartProblems(const PartFacts& part) {
  // The part as the firmware of a package that fits in every other way.
  PartHeaderInfo header;
  // Everything except the part itself is filled in to fit, so a refusal can only come from the
  // part. If its header cannot be read, the supported list stays empty, and ImaginedTerminals
  // still supplies one terminal to be refused.
  PackageFacts facts;
  facts.catalogVersion = "2";
  facts.terminalType = std::to_string(KnownTerminalModels().front());
  if (ReadPartHeader(part.data, part.length, &header) == 0)
    facts.firmwareSupported.push_back(header.versioned
                                          ? FormatVersionTriple(TripleOfVersion3(header.fwValue))
                                          : FormatVersionTriple(TripleOfBcdWord(header.fwValue)));
  facts.parts.push_back(part);
  // The type is changed on the copy in facts; the caller's part keeps its own.
  facts.parts.back().type = "Firmware";
  return PackWarnings(facts);
}

InstallTargets DecideInstallTargets(const PackageFacts& facts) {
  InstallTargets targets;
  std::optional<PartRefusal> furthest;
  std::vector<std::string> firmwareTaken;
  bool onlyListedLoaders = true;
  for (uint32_t model : KnownTerminalModels()) {
    // A model the type does not name needs only that word, when the type names a model at all.
    if (DecideTerminalType(facts.terminalType, model) != 0 && !TerminalTypeProblem(facts.terminalType)) {
      // Reached only when the type names another known model. A type that names none goes through
      // the checks for each model instead, so that it ends as a problem and not as a "not on"
      // line.
      targets.notOn.emplace_back(model, "the catalog's \"Terminal type\" is \"" + *facts.terminalType + "\"");
      continue;
    }
    bool taken = false;
    std::optional<PartRefusal> modelRefusal;
    for (const TerminalFacts& terminal : ImaginedTerminals(facts, model)) {
      const std::optional<PartRefusal> refusal = WalkParts(facts, terminal).refusal;
      if (!refusal) {
        taken = true;
        const std::string& firmware = terminal.firmwareText;
        // The same firmware text comes up once for each bootloader choice but is listed once, in
        // the order of the catalog.
        if (std::find(firmwareTaken.begin(), firmwareTaken.end(), firmware) == firmwareTaken.end())
          firmwareTaken.push_back(firmware);
        // A single acceptance without a listed bootloader shows that the bootloader does not
        // matter, so that condition is dropped.
        if (terminal.loader.major == kVersionAbsent) onlyListedLoaders = false;
      } else if (!modelRefusal || FurtherThan(*refusal, *modelRefusal)) {
        modelRefusal = refusal;
      }
    }
    // The first model that takes the package is kept. Refusals gathered from other models are used
    // only if no model is found at all.
    if (taken && !targets.model) {
      targets.model = model;
    } else if (modelRefusal && (!furthest || FurtherThan(*modelRefusal, *furthest))) {
      furthest = modelRefusal;
    }
  }
  if (!targets.model) {
    if (furthest) targets.problems.push_back(RefusalText(facts, *furthest));
    return targets;
  }
  targets.conditions.push_back("firmware " + Join(firmwareTaken, " or "));
  if (const std::optional<size_t> firmware = FirmwareIndex(facts)) {
    PartHeaderInfo header;
    const PartFacts& f = facts.parts[*firmware];
    // Only a versioned header adds this condition; for an older one the device number of the
    // imagined terminals was arbitrary.
    if (ReadPartHeader(f.data, f.length, &header) == 0 && header.versioned)
      targets.conditions.push_back("device number " + std::to_string(header.deviceNumber));
  }
  if (onlyListedLoaders)
    targets.conditions.push_back(
        "a bootloader listed as supported (so the parts before the firmware are skipped)");
  return targets;
}

nlohmann::ordered_json InstallTargetsJson(const InstallTargets& targets) {
  nlohmann::ordered_json notOn = nlohmann::ordered_json::array();
  for (const auto& [model, why] : targets.notOn)
    notOn.push_back({{"terminal", ModelName(model)}, {"why", why}});
  // All four keys are written even when their lists are empty, because RenderInstallTargets
  // indexes them without asking whether they exist. "terminals" holds one name or none.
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
  // Problems and "not on" lines are independent of the first line: a package that installs on one
  // model can still list another one here.
  for (const auto& problem : targets["problems"]) text += "  - " + problem.get<std::string>() + "\n";
  for (const auto& other : targets["notOn"])
    text += "Not on: " + other["terminal"].get<std::string>() + ": " + other["why"].get<std::string>() + "\n";
  return text;
}
