#pragma once
// Why a part was not started, as facts, and the sentence that says it in each language.
// The history keeps the English sentence; the command line prints the user's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/PartStartChecks.h"
#include "texts/Language.h"

struct StartRefusal {
  PartCheck check = PartCheck::CrossList;
  std::string part;  // "2/3"
  uint32_t terminalModel = 0;
  std::optional<std::string> packageType;                 // the catalog's "Terminal type"
  std::string firmware, loader;                           // the terminal's, as text; empty when not known
  std::vector<std::string> firmwareListed, loaderListed;  // the catalog's, in document order
  uint32_t fileDeviceNumber = 0, deviceNumber = 0;
  bool haveCatalog = true;  // without a catalog no facts are named beside the rule
};

// "part 2/3 was not started: <rule> (<facts>)".
std::string StartRefusalText(const StartRefusal& refusal, texts::Language language);
// The rule and its facts alone, without the part.
std::string StartRefusalWhy(const StartRefusal& refusal, texts::Language language);
// The package page's refusal of the model: "the package is not meant for this terminal (...)".
std::string ModelRefusalText(const StartRefusal& refusal, texts::Language language);
// Every fixed piece of these sentences in one language (for the tests of the languages).
std::vector<std::string> StartRefusalPieces(texts::Language language);
