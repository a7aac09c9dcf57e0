#pragma once
// Why an attempt ended at a stop (Stop, Ctrl-C, a signal), as facts, and the sentence that
// says it in each language. The history and the events keep the English sentence.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "texts/Language.h"

struct StopFacts {
  int written = 0;     // parts written
  int count = 0;       // parts of the package
  std::string before;  // "1/3": the part stopped before it changed the terminal; empty: after a part
};

// "stopped at a safe point: 1 of 3 parts were written", or "stopped before part 2/3 changed
// the terminal, ...".
std::string StopText(const StopFacts& facts, texts::Language language);
// `text` with the English sentence of `facts` said in `language` instead.
std::string StopInLanguage(const std::string& text, const StopFacts& facts, texts::Language language);
bool SaysStop(const std::string& text, const StopFacts& facts);

// The facts as a run's `result` event carries them, and back; nothing for an object that
// does not hold them.
nlohmann::json StopFactsJson(const StopFacts& facts);
std::optional<StopFacts> StopFactsOfJson(const nlohmann::json& json);
