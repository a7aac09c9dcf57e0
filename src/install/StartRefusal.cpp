#include "install/StartRefusal.h"

#include "texts/Trilingual.h"

namespace {

using texts::FillPlaceholders;
using texts::Language;
using texts::Pick;
using texts::Trilingual;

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
static_assert(std::size(kPieces) == kPieceCount);

std::string P(Piece piece, Language language) {
  return Pick(kPieces[piece], language);
}

std::string ListText(const std::vector<std::string>& list, Language language) {
  std::string text;
  for (const std::string& v : list) text += (text.empty() ? "" : ", ") + v;
  return text.empty() ? P(kNone, language) : text;
}

std::string Known(const std::string& text, Language language) {
  return text.empty() ? P(kUnknown, language) : text;
}

std::string ModelFacts(const StartRefusal& r, Language language) {
  return FillPlaceholders(P(kModels, language),
                          {std::to_string(r.terminalModel), r.packageType.value_or(P(kNoModel, language))});
}

}  // namespace

std::string StartRefusalWhy(const StartRefusal& r, Language language) {
  std::string why = PartCheckRule(r.check, language);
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

std::vector<std::string> StartRefusalPieces(Language language) {
  std::vector<std::string> pieces;
  for (const Trilingual& t : kPieces) pieces.emplace_back(Pick(t, language));
  return pieces;
}
