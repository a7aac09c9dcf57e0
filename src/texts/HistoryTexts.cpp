/*
 * Turns enum values, counts and recorded result words into English, German or French text for the
 * installation history. Enum-keyed texts sit in tables whose row number is the enum value, so a
 * lookup is a plain index; recorded results are found by comparing words instead. Pick takes the
 * language's column from a row, and FillPlaceholders then puts in the arguments where a text has
 * them. The tables are constants and the functions keep no state.
 */
#include "texts/HistoryTexts.h"

#include <cstring>

#include "texts/Trilingual.h"

namespace texts {
namespace {

constexpr Trilingual kTexts[] = {
    {"History…", "Verlauf…", "Historique…"},
    {"Installation history", "Installationsverlauf", "Historique des installations"},
    {"No installation has been recorded yet.", "Es wurde noch keine Installation aufgezeichnet.",
     "Aucune installation n'a encore été enregistrée."},
    {"Close", "Schließen", "Fermer"},
    {"Time", "Zeit", "Heure"},
    {"User", "Benutzer", "Utilisateur"},
    {"Terminal", "Terminal", "Terminal"},
    {"Model", "Modell", "Modèle"},
    {"Version before", "Version vorher", "Version avant"},
    {"Version after", "Version nachher", "Version après"},
    {"Package", "Paket", "Paquet"},
    {"Parts", "Teile", "Parties"},
    {"Result", "Ergebnis", "Résultat"},
    {"Backup", "Sicherung", "Sauvegarde"},
};
// Stops the build when a text is added to the enum without a row here, or the reverse. It compares
// counts only: two swapped rows still compile and show the wrong text.
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(HistoryText::Count));

// Rows follow HistoryCommandText. A placeholder's number names the argument, not its position: in
// the last row German and French put the count, %2, at the end.
constexpr Trilingual kCommandTexts[] = {
    {"no installation recorded yet (%1)", "noch keine Installation aufgezeichnet (%1)",
     "aucune installation enregistrée pour l'instant (%1)"},
    {"no installation recorded yet that the filters take (%1)",
     "noch keine Installation aufgezeichnet, die die Filter auswählen (%1)",
     "aucune installation enregistrée que les filtres retiennent (%1)"},
    {"no HOME", "kein HOME", "pas de HOME"},
    {"%1: %2 unreadable record(s) skipped", "%1: unlesbare Einträge übersprungen: %2",
     "%1 : enregistrements illisibles ignorés : %2"},
};
static_assert(sizeof kCommandTexts / sizeof kCommandTexts[0] ==
              static_cast<size_t>(HistoryCommandText::Count));

// Keyed by the recorded word, which must stay as it is for existing records to match; only the
// three texts may be reworded. The English text can differ from its key, as for "program stopped".
constexpr std::pair<const char*, Trilingual> kResults[] = {
    {"success", {"success", "erfolgreich", "réussie"}},
    {"failed", {"failed", "fehlgeschlagen", "échouée"}},
    {"not verifiable", {"not verifiable", "nicht überprüfbar", "non vérifiable"}},
    {"not started", {"not started", "nicht gestartet", "non démarrée"}},
    {"cancelled", {"cancelled", "abgebrochen", "annulée"}},
    {"interrupted", {"interrupted", "unterbrochen", "interrompue"}},
    {"timed out", {"timed out", "Zeitüberschreitung", "délai dépassé"}},
    {"package not accepted", {"package not accepted", "Paket nicht angenommen", "paquet non accepté"}},
    {"running", {"running", "läuft", "en cours"}},
    {"program stopped",
     {"ended without a result (program stopped)", "ohne Ergebnis beendet (Programm angehalten)",
      "terminée sans résultat (programme arrêté)"}},
};

}  // namespace

// The value is used as an index unchecked, so Count must not be passed: it is one past the last
// row.
std::string LoadHistoryText(HistoryText text, Language language) {
  return Pick(kTexts[static_cast<size_t>(text)], language);
}

std::string HistoryCommandTextFor(HistoryCommandText text, Language language,
                                  const std::vector<std::string>& arguments) {
  return FillPlaceholders(Pick(kCommandTexts[static_cast<size_t>(text)], language), arguments);
}

std::string HistoryShownText(long shown, long total, Language language) {
  static constexpr Trilingual kShown = {"The newest %1 of %2 attempts are shown.",
                                        "Die neuesten %1 von %2 Versuchen werden gezeigt.",
                                        "Les %1 tentatives les plus récentes sur %2 sont affichées."};
  return FillPlaceholders(Pick(kShown, language), {std::to_string(shown), std::to_string(total)});
}

std::array<std::string, 5> HistoryTableTitles(Language language) {
  static constexpr Trilingual kTitles[] = {
      {"TIME\n(UTC)", "ZEIT\n(UTC)", "HEURE\n(UTC)"},
      {"TERMINAL\nMODEL", "TERMINAL\nMODELL", "TERMINAL\nMODÈLE"},
      {"VERSION BEFORE\n→ VERSION AFTER", "VERSION VORHER\n→ VERSION NACHHER",
       "VERSION AVANT\n→ VERSION APRÈS"},
      {"PARTS", "TEILE", "PARTIES"},
      {"RESULT\nPACKAGE", "ERGEBNIS\nPAKET", "RÉSULTAT\nPAQUET"},
  };
  std::array<std::string, 5> titles;
  // A new column needs a row in kTitles and a larger array size, here and in the header.
  for (size_t i = 0; i < titles.size(); ++i) titles[i] = Pick(kTitles[i], language);
  return titles;
}

std::string HistoryMoreText(Language language) {
  static constexpr Trilingual kMore = {"--limit N or --all shows more.", "--limit N oder --all zeigt mehr.",
                                       "--limit N ou --all en montre davantage."};
  return Pick(kMore, language);
}

std::string HistoryResultText(const std::string& result, Language language) {
  // Whole words are compared, case included: "failed" in German gives "fehlgeschlagen", while
  // "Failed" matches no row and comes back unchanged.
  for (const auto& [word, t] : kResults)
    if (result == word) return Pick(t, language);
  return result;
}

}  // namespace texts
