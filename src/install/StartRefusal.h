#pragma once
// Why a part was not started, as facts, and the sentence that says it in each language.
// The history keeps the English sentence; the command line prints the user's.
#include <cstdint>
#include <nlohmann/json.hpp>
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
// `text` with each of these sentences said in English replaced by the same sentence in
// `language`: a reason kept in English (a record, an event) told to a user in theirs.
std::string RefusalInLanguage(const std::string& text, const StartRefusal& refusal, texts::Language language);
// Whether `text` holds one of these sentences in English.
bool SaysRefusal(const std::string& text, const StartRefusal& refusal);

// The facts as a run's `result` event carries them beside its English `reason`, in no
// language, and back; nothing for an object that does not hold them.
nlohmann::json StartRefusalJson(const StartRefusal& refusal);
std::optional<StartRefusal> StartRefusalOfJson(const nlohmann::json& json);

// Every fixed piece of these sentences in one language (for the tests of the languages).
std::vector<std::string> StartRefusalPieces(texts::Language language);
