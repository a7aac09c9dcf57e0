/*
 * Turns the facts of a stopped attempt into a sentence, finds or translates that sentence inside
 * longer text, and carries the facts through JSON. StopText is the base: SaysStop and
 * StopInLanguage rebuild the English sentence from the same facts, so both depend on its exact
 * wording and counts.
 */
#include "install/StopReason.h"

#include "texts/Trilingual.h"

namespace {

using texts::Language;

constexpr texts::Trilingual kAtSafePoint = {
    "stopped at a safe point: %1 of %2 parts were written",
    "an einem sicheren Punkt angehalten: %1 von %2 Teilen wurden geschrieben",
    "arrêté à un point sûr : %1 des %2 parties ont été écrites"};
constexpr texts::Trilingual kBeforeChange = {
    "stopped before part %3 changed the terminal, which runs its firmware again: %1 of %2 parts were written",
    "angehalten, bevor Teil %3 das Terminal veränderte, das wieder seine Firmware ausführt: %1 von %2 Teilen "
    "wurden geschrieben",
    "arrêté avant que la partie %3 ne modifie le terminal, qui exécute de nouveau son firmware : %1 des %2 "
    "parties ont été écrites"};

}  // namespace

std::string StopText(const StopFacts& f, Language language) {
  // List order fixes the placeholders: written is %1, count %2, before %3. An empty `before`
  // selects the sentence that has no %3.
  return texts::FillPlaceholders(texts::Pick(f.before.empty() ? kAtSafePoint : kBeforeChange, language),
                                 {std::to_string(f.written), std::to_string(f.count), f.before});
}

std::string StopInLanguage(const std::string& text, const StopFacts& facts, Language language) {
  return texts::ReplaceSentence(text, StopText(facts, Language::English), StopText(facts, language));
}

bool SaysStop(const std::string& text, const StopFacts& facts) {
  return text.find(StopText(facts, Language::English)) != std::string::npos;
}

nlohmann::json StopFactsJson(const StopFacts& f) {
  return {{"partsWritten", f.written},
          {"parts", f.count},
          {"stoppedBefore", f.before.empty() ? nlohmann::json(nullptr) : nlohmann::json(f.before)}};
}

std::optional<StopFacts> StopFactsOfJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto written = json.find("partsWritten"), count = json.find("parts");
  // Both counts are required and must be JSON integers; a 2.0 or "2" yields nullopt.
  if (written == json.end() || !written->is_number_integer() || count == json.end() ||
      !count->is_number_integer())
    return std::nullopt;
  StopFacts f{written->get<int>(), count->get<int>(), {}};
  // Null, as StopFactsJson writes for an empty `before`, leaves it empty here too, so the round
  // trip keeps the same sentence.
  if (const auto before = json.find("stoppedBefore"); before != json.end() && before->is_string())
    f.before = before->get<std::string>();
  return f;
}
