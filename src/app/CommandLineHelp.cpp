// --help and the bash completion, both written from the option table.
#include "app/CommandLine.h"
#include "cli/CliExitCodes.h"
#include "fleet/FleetReport.h"
#include "texts/TextWrap.h"

namespace {

using texts::Language;
using texts::Pick;
using texts::Trilingual;

// The width passed on for the synopses, the option sentences and the closing notes alike.
constexpr size_t kHelpWidth = 79;
// Where each option's sentence begins, counted from 0; the label has to fit to the left of it.
constexpr size_t kOptionColumn = 26;

// firstColumn is how much the caller has already written on the current line, indent is where the
// following lines begin. UsageText appends the next entry straight after the result, so the line
// break that ends an entry has to come from here.
std::string Wrap(const std::string& text, size_t firstColumn, size_t indent) {
  return texts::WrapWords(text, firstColumn, indent, kHelpWidth);
}

// One way to call the program. The command itself is the same in every language; only the
// explanation below it is translated.
struct Synopsis {
  const char* line;
  Trilingual what;
};

// Printed in this order. An entry whose explanation is empty, like the last one, shows its command
// line alone.
const Synopsis kSynopsis[] = {
    {"zozi-upgrade [--settings FILE] [--backend sim|usb] [--simulation FILE]",
     {"the wizard in a window", "der Assistent in einem Fenster", "l'assistant dans une fenêtre"}},
    {"zozi-upgrade --cli --device ID --package FILE [--backup FILE [--replace-backup] [--no-backup-ok]] "
     "[--json] [--quiet]",
     {"the same wizard without a window; a terminal that cannot upload its image is installed only with "
      "--no-backup-ok when --backup is given",
      "derselbe Assistent ohne Fenster; ein Terminal, das sein Abbild nicht hochladen kann, wird mit "
      "--backup "
      "nur zusammen mit --no-backup-ok installiert",
      "le même assistant sans fenêtre ; avec --backup, un terminal qui ne peut pas envoyer son image n'est "
      "installé qu'avec --no-backup-ok"}},
    {"zozi-upgrade --cli --package FILE (--device ID --device ID ... | --all [--model N]) [--jobs N] "
     "[--backup PATTERN]",
     {"several terminals at once, one run per terminal; a table of the results ends the run",
      "mehrere Terminals zugleich, ein Lauf je Terminal; eine Tabelle der Ergebnisse schließt den Lauf ab",
      "plusieurs terminaux à la fois, une exécution par terminal ; un tableau des résultats termine "
      "l'exécution"}},
    {"zozi-upgrade --check --package FILE (--device ID ... | --all [--model N]) [--backup FILE] [--json]",
     {"the installation's checks alone: per terminal and part \"would be installed\" or the refusal and "
      "its reason, and whether a backup can be made; nothing is written, no attempt recorded; exit code 0 "
      "when everything would start, else the code the installation would end with",
      "nur die Prüfungen der Installation: je Terminal und Teil \"würde installiert\" oder die Ablehnung mit "
      "Grund, und ob eine Sicherung möglich ist; nichts wird geschrieben, kein Versuch aufgezeichnet; "
      "Rückgabewert 0, wenn alles starten würde, sonst der, mit dem die Installation endete",
      "seulement les contrôles de l'installation : par terminal et partie \"serait installée\" ou le refus "
      "et sa raison, et si une sauvegarde est possible ; rien n'est écrit, aucune tentative enregistrée ; "
      "code de sortie 0 si tout démarrerait, sinon celui par lequel l'installation se terminerait"}},
    {"zozi-upgrade --reset-terminal ID [--json]",
     {"returns a terminal left in DFU mode (an interrupted installation) to run-time mode",
      "bringt ein im DFU-Modus verbliebenes Terminal (eine unterbrochene Installation) in den Betriebsmodus "
      "zurück",
      "remet en mode normal un terminal resté en mode DFU (une installation interrompue)"}},
    {"zozi-upgrade --list | -l [--json]",
     {"the attached terminals", "die angeschlossenen Terminals", "les terminaux branchés"}},
    {"zozi-upgrade --history [--json]",
     {"every installation attempt, newest first", "jeder Installationsversuch, der neueste zuerst",
      "chaque tentative d'installation, la plus récente en premier"}},
    {"zozi-upgrade --script FILE [--transcript FILE]",
     {"plays a scenario against simulated terminals in virtual time",
      "spielt ein Szenario mit simulierten Terminals in virtueller Zeit ab",
      "joue un scénario avec des terminaux simulés en temps virtuel"}},
    {"zozi-upgrade --support-report FILE",
     {"one file for the maker's support: versions, system, settings, terminals, the last attempts and their "
      "logs; when the device backend cannot be started the report says why and the run ends with 8",
      "eine Datei für den Support des Herstellers: Versionen, System, Einstellungen, Terminals, die letzten "
      "Versuche und ihre Protokolle; lässt sich die Geräteanbindung nicht starten, sagt der Bericht warum, "
      "und der Lauf endet mit 8",
      "un fichier pour le support du fabricant : versions, système, réglages, terminaux, les dernières "
      "tentatives et leurs journaux ; si l'accès aux appareils ne démarre pas, le rapport dit pourquoi et "
      "l'exécution se termine par 8"}},
    {"zozi-upgrade --help | --version | -V", {"", "", ""}},
};

const Trilingual kUsage = {"Usage:", "Aufruf:", "Utilisation :"};
const Trilingual kOptionsHeading = {"Options:", "Optionen:", "Options :"};
// One paragraph per language, broken into lines only when it is printed. The sample language ID is
// part of the translation: 0407 in English and German, 040C in French.
const Trilingual kNotes = {
    "Progress goes to standard output (a bar on a terminal, as wide as the terminal; a line per 10 % or per "
    "second otherwise), problems to standard error; --json prints one JSON object per event instead. Ctrl-C "
    "before the installation starts ends at once; while a part is written, the run stops once that part has "
    "ended. The language follows the system's locale; --language (or ZOZI_LANGUAGE_ID, e.g. 0407) overrides "
    "it for one run.",
    "Der Fortschritt geht auf die Standardausgabe (ein Balken so breit wie das Terminal; sonst eine Zeile je "
    "10 % oder je Sekunde), Probleme auf die Standardfehlerausgabe; --json gibt stattdessen ein JSON-Objekt "
    "je "
    "Ereignis aus. Strg-C vor dem Start der Installation beendet sofort; während ein Teil geschrieben wird, "
    "endet der Lauf, sobald dieser Teil fertig ist. Die Sprache folgt dem Gebietsschema des Systems; "
    "--language (oder ZOZI_LANGUAGE_ID, z. B. 0407) legt sie für einen Lauf fest.",
    "La progression va sur la sortie standard (une barre aussi large que le terminal ; sinon une ligne par "
    "10 % ou par seconde), les problèmes sur la sortie d'erreur ; --json affiche à la place un objet JSON "
    "par "
    "événement. Ctrl-C avant le début de l'installation arrête aussitôt ; pendant l'écriture d'une partie, "
    "l'exécution s'arrête quand cette partie est terminée. La langue suit celle du système ; --language (ou "
    "ZOZI_LANGUAGE_ID, p. ex. 040C) la fixe pour une exécution."};

// Builds the left column, for example "  -l, --list" for an option with a short name or "
// --device ID" for one with a value. No padding is added here, because the caller needs the bare
// length to decide where the help sentence goes.
std::string OptionLabel(const CommandLine::Option& o) {
  std::string label = "  ";
  if (o.shortName != 0) label += std::string("-") + o.shortName + ", ";
  label += std::string("--") + o.name;
  if (o.valueName != nullptr) label += std::string(" ") + o.valueName;
  return label;
}

}  // namespace

// Puts the help together from top to bottom: synopses, options, notes, then the exit code table
// and the fleet's exit order, which other functions write. Options come from the table, so a new
// one appears here without a change, whereas a new way to call the program needs an entry in
// kSynopsis.
std::string UsageText(Language language) {
  std::string text = std::string(Pick(kUsage, language)) + "\n";
  for (const Synopsis& s : kSynopsis) {
    // The 2 stands for the two spaces just written. Continuation lines go to column 6, in line
    // with the explanation below.
    text += "  " + Wrap(s.line, 2, 6);
    // Without this test an empty explanation would leave a line of bare indentation.
    if (*Pick(s.what, language) != '\0') text += "      " + Wrap(Pick(s.what, language), 6, 6);
  }
  text += "\n" + std::string(Pick(kOptionsHeading, language)) + "\n";
  for (const CommandLine::Option& o : CommandLineOptions()) {
    if (o.hidden) continue;
    std::string label = OptionLabel(o);
    // At least two spaces must separate label and sentence. A label of 13 characters gets 13
    // spaces and one of 24 gets two, while one of 25 stays on its own line and the sentence starts
    // on the next. The test also keeps the subtraction below from going under zero.
    if (label.size() + 2 > kOptionColumn)
      label += "\n" + std::string(kOptionColumn, ' ');
    else
      label += std::string(kOptionColumn - label.size(), ' ');
    // Both branches above leave the text at column 26, so the same first column holds for short
    // and long labels.
    text += label + Wrap(Pick(o.help, language), kOptionColumn, kOptionColumn);
  }
  text += "\n" + Wrap(Pick(kNotes, language), 0, 0) + "\n";
  return text + CliExitCodeTable(language) + FleetExitOrderText(language);
}

// One pass over the table fills two texts: words, the options offered when a new word begins, and
// cases, one shell case arm for each option that takes a value. Hidden options are in neither.
std::string BashCompletionScript() {
  std::string words, valued, cases;
  for (const CommandLine::Option& o : CommandLineOptions()) {
    if (o.hidden) continue;
    words += std::string(words.empty() ? "" : " ") + "--" + o.name;
    // The long name is already in the list at this point, so the leading space is always right.
    if (o.shortName != 0) words += std::string(" -") + o.shortName;
    // A flag needs no arm: the word after it is completed from the list of options.
    if (o.valueName == nullptr) continue;
    const std::string name = std::string("--") + o.name;
    // Fixed choices go before the kind of value. With "sim usb" the arm offers those two words;
    // FILE and PATTERN offer file names; any other value, such as an ID, gets an arm that only
    // returns, so that option names are not suggested in its place. The choices land inside double
    // quotes in the script unescaped, so they must not contain quotes or dollar signs.
    if (o.choices != nullptr)
      cases += "    " + name + ")\n      COMPREPLY=($(compgen -W \"" + o.choices +
               "\" -- \"$cur\"))\n      return ;;\n";
    else if (std::string(o.valueName) == "FILE" || std::string(o.valueName) == "PATTERN")
      cases += "    " + name + ")\n      _filedir\n      return ;;\n";
    else
      cases += "    " + name + ")\n      return ;;\n";
  }
  // The case on the previous word has to come before the list of options, since its arms return
  // early once a value is being completed. With -s, bash-completion splits "--package=x" at the
  // equals sign, so prev holds "--package" in both spellings and one arm serves both.
  return "# bash completion for zozi-upgrade, written by the program from its option table\n"
         "_zozi_upgrade() {\n"
         "  local cur prev words cword\n"
         "  _init_completion -s || return\n"
         "  case \"$prev\" in\n" +
         cases +
         "  esac\n"
         "  [[ $was_split == 1 ]] && return\n"
         "  COMPREPLY=($(compgen -W \"" +
         words +
         "\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _zozi_upgrade zozi-upgrade\n";
}
