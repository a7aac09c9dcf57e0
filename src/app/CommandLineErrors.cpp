/*
 * Turns an error line that is already worded in English into German or French by recognising its
 * wording. The patterns are tried in table order, and the first one that fits the whole text
 * supplies both the translation and the option names and values to fill into it. An English
 * request skips the search, and a text that fits no pattern comes back in English, so a wording
 * and its table entry have to change together. No state is kept between calls.
 */
#include "app/CommandLineErrors.h"

#include <optional>
#include <vector>

#include "texts/Trilingual.h"

namespace {

using texts::Trilingual;

// More particular wordings before the ones they begin with.
const Trilingual kErrors[] = {
    {"unknown option %1 (did you mean --%2?)", "unbekannte Option %1 (meinten Sie --%2?)",
     "option inconnue %1 (vouliez-vous dire --%2 ?)"},
    {"unknown option %1", "unbekannte Option %1", "option inconnue %1"},
    {"option %1 takes no value", "die Option %1 nimmt keinen Wert", "l'option %1 ne prend pas de valeur"},
    {"option %1 needs a value (%2 is an option; write %1=VALUE for a value that begins with --)",
     "die Option %1 braucht einen Wert (%2 ist eine Option; schreiben Sie %1=WERT für einen Wert, der mit -- "
     "beginnt)",
     "l'option %1 demande une valeur (%2 est une option ; écrivez %1=VALEUR pour une valeur qui commence par "
     "--)"},
    {"option %1 needs a value", "die Option %1 braucht einen Wert", "l'option %1 demande une valeur"},
    {"--jobs needs a whole number from 1 to 4096", "--jobs braucht eine ganze Zahl von 1 bis 4096",
     "--jobs demande un nombre entier de 1 à 4096"},
    {"--language takes de, fr or en", "--language nimmt de, fr oder en", "--language prend de, fr ou en"},
    {"--via takes window or cli", "--via nimmt window oder cli", "--via prend window ou cli"},
    {"--reset-terminal goes with --cli", "--reset-terminal gehört zu --cli",
     "--reset-terminal va avec --cli"},
    {"--quiet goes with --cli", "--quiet gehört zu --cli", "--quiet va avec --cli"},
    {"--check goes with --package FILE and --device ID (or --all)",
     "--check gehört zu --package DATEI und --device ID (oder --all)",
     "--check va avec --package FICHIER et --device ID (ou --all)"},
    {"--all, --model, --jobs and several --device go with --package FILE, with or without --cli",
     "--all, --model, --jobs und mehrere --device gehören zu --package DATEI, mit oder ohne --cli",
     "--all, --model, --jobs et plusieurs --device vont avec --package FICHIER, avec ou sans --cli"},
    {"--all and --device exclude each other", "--all und --device schließen einander aus",
     "--all et --device s'excluent"},
    {"--model goes with --all", "--model gehört zu --all", "--model va avec --all"},
    {"--cli needs --device ID (or --all) and --package FILE",
     "--cli braucht --device ID (oder --all) und --package DATEI",
     "--cli demande --device ID (ou --all) et --package FICHIER"},
    {"unexpected argument %1", "unerwartetes Argument %1", "argument inattendu %1"},
};

// The values of %1, %2 ... when `text` has the form of `pattern`; none when it has not. A
// placeholder stands for the shortest text up to the fixed piece after it (the rest of the
// text at the end).
std::optional<std::vector<std::string>> Match(const std::string& pattern, const std::string& text) {
  // p walks the pattern and t the text. Each round checks one fixed piece and then takes the value
  // of the placeholder behind it.
  std::vector<std::string> values;
  size_t p = 0, t = 0;
  while (p < pattern.size()) {
    const size_t mark = pattern.find('%', p);
    const std::string fixed = pattern.substr(p, mark == std::string::npos ? std::string::npos : mark - p);
    // In the first round this ties the pattern to the start of the text. t never passes the end of
    // the text, so compare does not throw.
    if (text.compare(t, fixed.size(), fixed) != 0) return std::nullopt;
    t += fixed.size();
    // No placeholder is left, so the last fixed piece must also end the text. A pattern without
    // placeholders therefore fits only the identical line.
    if (mark == std::string::npos) return t == text.size() ? std::optional(values) : std::nullopt;
    // One digit is read, so %1 gives index 0. Every '%' in a pattern counts as a placeholder, so a
    // pattern cannot hold a literal percent sign.
    const size_t index = static_cast<size_t>(pattern[mark + 1] - '1');
    p = mark + 2;
    const size_t next = pattern.find('%', p);
    const std::string after = pattern.substr(p, next == std::string::npos ? std::string::npos : next - p);
    const size_t end = after.empty() ? text.size() : text.find(after, t);
    // An empty value is no match: "unknown option " with nothing behind it does not fit "unknown
    // option %1".
    if (end == std::string::npos || end == t) return std::nullopt;
    if (values.size() <= index) values.resize(index + 1);
    // A number that occurs twice, as %1 does in the "needs a value (%2 is an option" wording,
    // keeps its first value.
    if (values[index].empty()) values[index] = text.substr(t, end - t);
    t = end;
  }
  // Reached when the pattern ends in a placeholder, which has taken the rest of the text:
  // "unexpected argument foo" gives "foo".
  return t == text.size() ? std::optional(values) : std::nullopt;
}

}  // namespace

std::string CommandLineErrorText(const std::string& english, texts::Language language) {
  if (language == texts::Language::English) return english;
  // The first match wins, so the table's order matters: "unknown option --devise (did you mean
  // --device?)" also fits "unknown option %1", whose value would then swallow the English hint.
  for (const Trilingual& t : kErrors)
    if (const auto values = Match(t.english, english))
      return texts::FillPlaceholders(texts::Pick(t, language), *values);
  return english;
}

std::string TryHelpText(texts::Language language) {
  static const Trilingual kTry = {"Try 'zozi-upgrade --help'.", "Versuchen Sie 'zozi-upgrade --help'.",
                                  "Essayez 'zozi-upgrade --help'."};
  return texts::Pick(kTry, language);
}
