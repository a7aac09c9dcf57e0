/*
 * Turns the facts of a refused start into a sentence in the chosen language, finds and translates
 * such sentences inside longer English texts, and carries the facts to JSON and back. Sentences
 * are put together from the fixed pieces in kPieces, the rule text of PartCheckRule and the values
 * in StartRefusal. Translation needs the same facts that made the English sentence, because it
 * builds that sentence again and searches for it. The JSON therefore holds facts and a
 * language-neutral check word, not sentences.
 */
#include "install/StartRefusal.h"

#include <algorithm>
#include <iterator>

#include "texts/Trilingual.h"

namespace {

using texts::FillPlaceholders;
using texts::Language;
using texts::Pick;
using texts::Trilingual;

// Indexes kPieces, so both must keep the same order; kPieceCount stays last to give the count.
enum Piece {
  kNotStarted,
  kDeviceNumbers,
  kModels,
  kVersions,
  kUnknown,
  kNone,
  kNoModel,
  kNotMeant,
  kPieceCount
};

const Trilingual kPieces[] = {
    {"part %1 was not started: %2", "Teil %1 wurde nicht gestartet: %2",
     "la partie %1 n'a pas été démarrée : %2"},
    {" (the part names device number %1, the terminal has %2)",
     " (der Teil nennt die Gerätenummer %1, das Terminal hat %2)",
     " (la partie nomme le numéro d'appareil %1, le terminal a %2)"},
    {" (the terminal is model %1, the package is for \"%2\")",
     " (das Terminal ist Modell %1, das Paket ist für \"%2\")",
     " (le terminal est le modèle %1, le paquet est pour \"%2\")"},
    {" (the terminal has firmware %1 and loader %2; the package lists firmware %3 and loader %4)",
     " (das Terminal hat Firmware %1 und Loader %2; das Paket nennt Firmware %3 und Loader %4)",
     " (le terminal a le firmware %1 et le chargeur %2 ; le paquet nomme le firmware %3 et le chargeur %4)"},
    {"unknown", "unbekannt", "inconnu"},
    {"none", "keine", "aucun"},
    {"no model named", "kein Modell genannt", "aucun modèle nommé"},
    {"the package is not meant for this terminal", "das Paket ist nicht für dieses Terminal bestimmt",
     "le paquet n'est pas prévu pour ce terminal"},
};
// Catches a missing or extra piece, but not two pieces in swapped places.
static_assert(std::size(kPieces) == kPieceCount);

// The checks by name, in the order of PartCheck, for the events.
const char* const kCheckWords[] = {"crossList",         "catalogVersion", "terminalType",
                                   "supportedVersions", "firmwareEntry",  "targetVersion"};
// Compares the lengths only. Writing indexes the words by the enum value and reading takes
// kPartChecks at the word's position, so the orders must agree or a check comes back as another
// one.
static_assert(std::size(kCheckWords) == std::size(kPartChecks));

std::string P(Piece piece, Language language) {
  return Pick(kPieces[piece], language);
}

// Two entries give "1.0, 1.1"; an empty list gives the word for "none", so the sentence has no
// gap.
std::string ListText(const std::vector<std::string>& list, Language language) {
  std::string text;
  for (const std::string& v : list) text += (text.empty() ? "" : ", ") + v;
  return text.empty() ? P(kNone, language) : text;
}

std::string Known(const std::string& text, Language language) {
  return text.empty() ? P(kUnknown, language) : text;
}

// Model 7 and a package without a type give: (the terminal is model 7, the package is for "no
// model named").
std::string ModelFacts(const StartRefusal& r, Language language) {
  return FillPlaceholders(P(kModels, language),
                          {std::to_string(r.terminalModel), r.packageType.value_or(P(kNoModel, language))});
}

}  // namespace

std::string StartRefusalWhy(const StartRefusal& r, Language language) {
  std::string why = PartCheckRule(r.check, language);
  // Comes before the catalog test, because the device numbers are named even when there is no
  // catalog.
  if (r.check == PartCheck::TargetVersion)
    why += FillPlaceholders(P(kDeviceNumbers, language),
                            {std::to_string(r.fileDeviceNumber), std::to_string(r.deviceNumber)});
  if (!r.haveCatalog) return why;
  if (r.check == PartCheck::TerminalType) why += ModelFacts(r, language);
  if (r.check == PartCheck::SupportedVersions)
    why += FillPlaceholders(P(kVersions, language),
                            {Known(r.firmware, language), Known(r.loader, language),
                             ListText(r.firmwareListed, language), ListText(r.loaderListed, language)});
  return why;
}

std::string StartRefusalText(const StartRefusal& r, Language language) {
  return FillPlaceholders(P(kNotStarted, language), {r.part, StartRefusalWhy(r, language)});
}

std::string ModelRefusalText(const StartRefusal& r, Language language) {
  return P(kNotMeant, language) + (r.haveCatalog ? ModelFacts(r, language) : std::string());
}

namespace {
// The one list that SaysRefusal and RefusalInLanguage both go through, so a sentence added here is
// both recognised and translated.
constexpr std::string (*kSentences[])(const StartRefusal&, Language) = {StartRefusalText, ModelRefusalText};
}  // namespace

// Matches only the exact sentence these facts produce; another part number, version or wording in
// `text` gives false.
bool SaysRefusal(const std::string& text, const StartRefusal& r) {
  return std::any_of(std::begin(kSentences), std::end(kSentences), [&](auto sentence) {
    return text.find(sentence(r, Language::English)) != std::string::npos;
  });
}

std::string RefusalInLanguage(const std::string& text, const StartRefusal& r, Language language) {
  if (language == Language::English) return text;
  std::string own = text;
  // Each pass works on the result of the one before, so a text that holds both sentences gets both
  // translated.
  for (auto sentence : kSentences)
    own = texts::ReplaceSentence(own, sentence(r, Language::English), sentence(r, language));
  return own;
}

nlohmann::json StartRefusalJson(const StartRefusal& r) {
  return {{"check", kCheckWords[static_cast<size_t>(r.check)]},
          {"part", r.part},
          {"terminalModel", r.terminalModel},
          {"packageType", r.packageType ? nlohmann::json(*r.packageType) : nlohmann::json(nullptr)},
          {"firmware", r.firmware},
          {"loader", r.loader},
          {"firmwareListed", r.firmwareListed},
          {"loaderListed", r.loaderListed},
          {"fileDeviceNumber", r.fileDeviceNumber},
          {"deviceNumber", r.deviceNumber},
          {"catalog", r.haveCatalog}};
}

std::optional<StartRefusal> StartRefusalOfJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto check = json.find("check");
  if (check == json.end() || !check->is_string()) return std::nullopt;
  // Searching for a std::string compares characters; two plain char pointers would compare
  // addresses.
  const auto word = std::find(std::begin(kCheckWords), std::end(kCheckWords), check->get<std::string>());
  if (word == std::end(kCheckWords)) return std::nullopt;
  try {
    StartRefusal r;
    r.check = kPartChecks[word - std::begin(kCheckWords)];
    // A missing field takes its default, while a present one that cannot be converted throws and
    // the whole object is rejected. Only "packageType" is lenient: null, or anything but a string,
    // leaves it unset.
    r.part = json.value("part", "");
    r.terminalModel = json.value("terminalModel", 0u);
    if (const auto type = json.find("packageType"); type != json.end() && type->is_string())
      r.packageType = type->get<std::string>();
    r.firmware = json.value("firmware", "");
    r.loader = json.value("loader", "");
    r.firmwareListed = json.value("firmwareListed", std::vector<std::string>());
    r.loaderListed = json.value("loaderListed", std::vector<std::string>());
    r.fileDeviceNumber = json.value("fileDeviceNumber", 0u);
    r.deviceNumber = json.value("deviceNumber", 0u);
    // An object without "catalog" counts as having one, like the default in StartRefusal.
    r.haveCatalog = json.value("catalog", true);
    return r;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a field of another type: the English reason stands
  }
}

// Placeholders such as %1 are still unfilled in these pieces.
std::vector<std::string> StartRefusalPieces(Language language) {
  std::vector<std::string> pieces;
  for (const Trilingual& t : kPieces) pieces.emplace_back(Pick(t, language));
  return pieces;
}
