/*
 * Turns the program's arguments into a CommandLine and refuses those that do not fit together. One
 * table, kOptions, describes every option together with the function that stores its value.
 * ParseCommandLine has the words scanned against that table, applies the options in the order
 * given, and then lets CheckCombinations settle the mode and test the rules between options. Each
 * applied option is also recorded in cmd.given, from which ChildArguments later builds the words
 * handed on to a child run. A failure puts a message in *error and returns false, and cmd may by
 * then be partly filled.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/CommandLineScan.h"

namespace {

using Mode = CommandLine::Mode;

// The constant result lets a table entry set the mode and report success in one expression. A
// later mode option replaces an earlier one, so --list --history ends in History. No option sets
// Mode::Window, which is why the checks below can treat it as "no mode was asked for".
bool SetMode(CommandLine& cmd, Mode mode) {
  cmd.mode = mode;
  return true;
}

// The whole text has to be one decimal number: "8" is stored, while "8x" leaves end at the x and
// is refused.
bool ParseJobs(CommandLine& cmd, const std::string& n, std::string* error) {
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so a value left by an
  // earlier call would refuse a good number.
  errno = 0;
  const long jobs = std::strtol(n.c_str(), &end, 10);
  if (n.empty() || *end != '\0' || errno != 0 || jobs < 1 || jobs > 4096) {
    *error = "--jobs needs a whole number from 1 to 4096";
    return false;
  }
  // The cast cannot lose anything, since the test above has limited the value to 4096.
  cmd.jobs = static_cast<int>(jobs);
  return true;
}

// Works as ParseJobs does but without an upper limit. Zero is refused, so in CheckCombinations a
// limit of 0 can mean that none was given.
bool ParseLimit(CommandLine& cmd, const std::string& n, std::string* error) {
  char* end = nullptr;
  errno = 0;
  const long limit = std::strtol(n.c_str(), &end, 10);
  // Here errno is the only guard against overflow: for 99999999999999999999 strtol returns
  // LONG_MAX, which would pass the test for 1 or more.
  if (n.empty() || *end != '\0' || errno != 0 || limit < 1) {
    *error = "--limit needs a whole number of 1 or more";
    return false;
  }
  cmd.limit = limit;
  return true;
}

// 2026-12-14, 2026-12-14T09:41, 2026-12-14 09:41:07 or 2026-12-14T09:41:07Z, as UTC; kept
// as the history's time text (2026-12-14T09:41:07Z), which compares as it reads.
bool ParseSince(CommandLine& cmd, const std::string& value, std::string* error) {
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = 'T';
  int used = 0;
  const char* text = value.c_str();
  // %n stores how many characters were read, and 10 is the length of 2026-12-14. A shortened
  // 2026-1-5 yields three numbers too, but ends at 8 and is refused.
  bool ok = std::sscanf(text, "%4u-%2u-%2u%n", &y, &mo, &d, &used) == 3 && used == 10;
  if (ok && value.size() > 10) {
    int more = 0;
    // The time is read from the separator on: "T09:41" is 6 characters, which brings used to 16.
    ok = std::sscanf(text + 10, "%c%2u:%2u%n", &sep, &h, &mi, &more) == 3 && (sep == 'T' || sep == ' ') &&
         more == 6;
    used += more;
    // Seconds are optional and stay 0 when left out. With ":07" three more characters are read and
    // used becomes 19.
    if (ok && value.size() > static_cast<size_t>(used) && value[used] == ':') {
      ok = std::sscanf(text + used, ":%2u%n", &s, &more) == 1 && more == 3;
      used += more;
    }
    // The Z may follow the minutes or the seconds. It cannot follow a bare date, because
    // 2026-12-14Z has already failed as a time.
    if (ok && value.size() > static_cast<size_t>(used) && value[used] == 'Z') ++used;
    // Whatever is left over refuses the value. An offset such as +01:00 is therefore an error and
    // is not silently read as UTC.
    ok = ok && value.size() == static_cast<size_t>(used);
  }
  // The fields are unsigned, so upper limits are enough for the time: a scanned -1 wraps to a huge
  // number and fails them. A time left out is 00:00:00 and passes.
  ok = ok && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h <= 23 && mi <= 59 && s <= 59;
  if (!ok) {
    *error = "--since takes a UTC date and time: 2026-12-14, 2026-12-14T09:41 or 2026-12-14T09:41:07Z";
    return false;
  }
  char buf[32];
  // Rewriting every accepted form into one makes the texts comparable: 2026-12-14 becomes
  // 2026-12-14T00:00:00Z, and 2026-12-14 09:41 becomes 2026-12-14T09:41:00Z.
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02uZ", y, mo, d, h, mi, s);
  cmd.since = buf;
  return true;
}

// Checked while the options are read, so a wrong value leaves cmd.language untouched and stops the
// parse before any later option is applied.
bool ParseLanguage(CommandLine& cmd, const std::string& value, std::string* error) {
  if (value != "de" && value != "fr" && value != "en") {
    *error = "--language takes de, fr or en";
    return false;
  }
  cmd.language = value;
  return true;
}

// Captureless, so that the table stays a plain list of values.
#define STORE(field) [](CommandLine& c, const std::string& v, std::string*) { return c.field = v, true; }
// The assignment's own value, true, doubles as the success result. STORE needs the comma form
// because its assignment yields the field.
#define FLAG(field) [](CommandLine& c, const std::string&, std::string*) { return c.field = true; }
#define MODE(m) [](CommandLine& c, const std::string&, std::string*) { return SetMode(c, Mode::m); }

// Entries are filled by position, so the order of members matters, and trailing ones left out take
// their defaults. The help texts stand in the order English, German, French. An entry's index is
// also its identity during parsing, and its ChildUse decides whether ChildArguments repeats it:
// only Passed options are repeated, so a new option needs that choice made with care.
const std::vector<CommandLine::Option> kOptions = {
    {"cli",
     0,
     nullptr,
     ChildUse::PerTerminal,
     {"installs without a window, answering as a user who confirms",
      "installiert ohne Fenster und antwortet wie ein Benutzer, der bestätigt",
      "installe sans fenêtre, en répondant comme un utilisateur qui confirme"},
     MODE(Cli)},
    {"device",
     0,
     "ID",
     ChildUse::PerTerminal,
     {"the terminal to install (several times: one run per terminal)",
      "das zu aktualisierende Terminal (mehrfach: ein Lauf je Terminal)",
      "le terminal à mettre à jour (plusieurs fois : une exécution par terminal)"},
     [](CommandLine& c, const std::string& v, std::string*) {
       // devices collects every ID while device keeps the first: --device A --device B gives {A,
       // B} and A. CheckCombinations counts the list to detect several terminals and uses the
       // single field to see whether one was named at all.
       c.devices.push_back(v);
       if (c.device.empty()) c.device = v;
       return true;
     }},
    {"all",
     0,
     nullptr,
     ChildUse::Parent,
     {"every attached terminal in run-time mode, one run each; with --history: every attempt",
      "jedes angeschlossene Terminal im Betriebsmodus, je ein Lauf; mit --history: jeder Versuch",
      "chaque terminal branché en mode normal, une exécution chacun ; avec --history : chaque tentative"},
     FLAG(all)},
    {"model",
     0,
     "N",
     ChildUse::Parent,
     {"with --all: only the terminals of this model", "mit --all: nur die Terminals dieses Modells",
      "avec --all : seulement les terminaux de ce modèle"},
     STORE(model)},
    {"jobs",
     0,
     "N",
     ChildUse::Parent,
     {"at most N installations at once", "höchstens N Installationen gleichzeitig",
      "au plus N installations à la fois"},
     ParseJobs},
    {"package",
     0,
     "FILE",
     ChildUse::PerTerminal,
     {"the update package (.ppu)", "das Update-Paket (.ppu)", "le paquet de mise à jour (.ppu)"},
     STORE(package)},
    {"backup",
     0,
     "FILE",
     ChildUse::PerTerminal,
     {"the terminal's image before each part goes to FILE, then to free names beside it "
      "(several terminals: {id} becomes each terminal's ID)",
      "das Abbild des Terminals vor jedem Teil kommt in DATEI, dann in freie Namen daneben "
      "(mehrere Terminals: {id} wird zur Kennung des Terminals)",
      "l'image du terminal avant chaque partie va dans FICHIER, puis sous des noms libres à côté "
      "(plusieurs terminaux : {id} devient l'identifiant de chacun)"},
     STORE(backup)},
    {"replace-backup",
     0,
     nullptr,
     ChildUse::Passed,
     {"an existing backup file may be replaced", "eine vorhandene Sicherungsdatei darf ersetzt werden",
      "un fichier de sauvegarde existant peut être remplacé"},
     FLAG(replaceBackup)},
    {"no-backup-ok",
     0,
     nullptr,
     ChildUse::Passed,
     {"a terminal that cannot upload its image is installed without a backup",
      "ein Terminal, das sein Abbild nicht hochladen kann, wird ohne Sicherung installiert",
      "un terminal qui ne peut pas envoyer son image est installé sans sauvegarde"},
     FLAG(noBackupOk)},
    {"no-history-ok",
     0,
     nullptr,
     ChildUse::Passed,
     {"installs even when the installation history cannot record it",
      "installiert auch, wenn der Installationsverlauf es nicht aufzeichnen kann",
      "installe même si l'historique des installations ne peut pas l'enregistrer"},
     FLAG(noHistoryOk)},
    {"check",
     0,
     nullptr,
     ChildUse::Parent,
     {"checks whether the package would be installed on each terminal, part by part, and whether a backup "
      "can be made; writes nothing to a terminal and records no attempt; exit code: the installation's",
      "prüft Teil für Teil, ob das Paket auf jedem Terminal installiert würde und ob eine Sicherung möglich "
      "ist; schreibt nichts auf ein Terminal und zeichnet keinen Versuch auf; Rückgabewert: der der "
      "Installation",
      "contrôle partie par partie si le paquet serait installé sur chaque terminal et si une sauvegarde est "
      "possible ; n'écrit rien sur un terminal et n'enregistre aucune tentative ; code de sortie : celui de "
      "l'installation"},
     [](CommandLine& c, const std::string&, std::string*) {
       // The mode changes only if none was chosen yet, so a mode such as List is kept and refused
       // later. The result does not depend on the order: with --check --list the later option sets
       // List, and CheckCombinations refuses that too.
       c.check = true;
       if (c.mode == Mode::Window) c.mode = Mode::Cli;
       return true;
     }},
    {"reset-terminal",
     0,
     "ID",
     ChildUse::Parent,
     {"returns a terminal left in DFU mode to run-time mode",
      "bringt ein im DFU-Modus verbliebenes Terminal in den Betriebsmodus zurück",
      "remet en mode normal un terminal resté en mode DFU"},
     STORE(resetTerminal)},
    {"list",
     'l',
     nullptr,
     ChildUse::Parent,
     {"lists the attached terminals: ID, model, versions, mode, backup, access",
      "listet die angeschlossenen Terminals: Kennung, Modell, Versionen, Modus, Sicherung, Zugriff",
      "liste les terminaux branchés : identifiant, modèle, versions, mode, sauvegarde, accès"},
     MODE(List)},
    {"history",
     0,
     nullptr,
     ChildUse::Parent,
     {"the installation attempts, newest first (the newest 50 unless --limit or --all)",
      "die Installationsversuche, die neuesten zuerst (die neuesten 50, außer mit --limit oder --all)",
      "les tentatives d'installation, les plus récentes en premier (les 50 dernières sauf avec --limit ou "
      "--all)"},
     MODE(History)},
    {"limit",
     0,
     "N",
     ChildUse::Parent,
     {"with --history: the newest N attempts", "mit --history: die neuesten N Versuche",
      "avec --history : les N tentatives les plus récentes"},
     ParseLimit},
    {"terminal",
     0,
     "ID",
     ChildUse::Parent,
     {"with --history: only the attempts on this terminal",
      "mit --history: nur die Versuche an diesem Terminal",
      "avec --history : seulement les tentatives sur ce terminal"},
     STORE(terminal)},
    {"since",
     0,
     "DATE",
     ChildUse::Parent,
     {"with --history: only the attempts begun at or after DATE (UTC, 2026-12-14 or 2026-12-14T09:41)",
      "mit --history: nur die Versuche ab DATUM (UTC, 2026-12-14 oder 2026-12-14T09:41)",
      "avec --history : seulement les tentatives commencées à partir de DATE (UTC, 2026-12-14 ou "
      "2026-12-14T09:41)"},
     ParseSince},
    {"json",
     0,
     nullptr,
     ChildUse::PerTerminal,
     {"one JSON object per event (with --cli, --list, --history)",
      "ein JSON-Objekt je Ereignis (mit --cli, --list, --history)",
      "un objet JSON par événement (avec --cli, --list, --history)"},
     FLAG(json)},
    {"quiet",
     'q',
     nullptr,
     ChildUse::Parent,
     {"only problems and the result line", "nur Probleme und die Ergebniszeile",
      "seulement les problèmes et la ligne de résultat"},
     FLAG(quiet)},
    {"language",
     0,
     "LANG",
     ChildUse::Passed,
     {"the language of this run: de, fr or en (default: the system's)",
      "die Sprache dieses Laufs: de, fr oder en (Vorgabe: die des Systems)",
      "la langue de cette exécution : de, fr ou en (par défaut : celle du système)"},
     ParseLanguage,
     "de fr en"},
    {"settings",
     0,
     "FILE",
     ChildUse::Passed,
     {"the settings file to read instead of the usual ones",
      "die Einstellungsdatei, die statt der üblichen gelesen wird",
      "le fichier de réglages à lire au lieu des fichiers habituels"},
     STORE(settingsFile)},
    {"backend",
     0,
     "sim|usb",
     ChildUse::Passed,
     {"real terminals (usb) or simulated ones (sim)", "echte Terminals (usb) oder simulierte (sim)",
      "terminaux réels (usb) ou simulés (sim)"},
     STORE(backend),
     "sim usb"},
    {"simulation",
     0,
     "FILE",
     ChildUse::Passed,
     {"the simulated terminals' file (implies --backend sim)",
      "die Datei der simulierten Terminals (bedeutet --backend sim)",
      "le fichier des terminaux simulés (implique --backend sim)"},
     STORE(simulationFile)},
    {"script",
     0,
     "FILE",
     ChildUse::Parent,
     {"plays a scenario against simulated terminals in virtual time",
      "spielt ein Szenario mit simulierten Terminals in virtueller Zeit ab",
      "joue un scénario avec des terminaux simulés en temps virtuel"},
     [](CommandLine& c, const std::string& v, std::string*) {
       // The comma operator stores the path first and then returns SetMode's true.
       return c.script = v, SetMode(c, Mode::Script);
     }},
    {"transcript",
     0,
     "FILE",
     ChildUse::Parent,
     {"with --script: where the transcript goes (default: standard output)",
      "mit --script: wohin das Protokoll geht (Vorgabe: Standardausgabe)",
      "avec --script : où va la transcription (par défaut : sortie standard)"},
     STORE(transcript)},
    {"support-report",
     0,
     "FILE",
     ChildUse::Parent,
     {"writes one file for the maker's support (no key content in it)",
      "schreibt eine Datei für den Support des Herstellers (ohne Schlüsselinhalt)",
      "écrit un fichier pour le support du fabricant (sans contenu de clé)"},
     [](CommandLine& c, const std::string& v, std::string*) {
       return c.supportReport = v, SetMode(c, Mode::SupportReport);
     }},
    {"help", 'h', nullptr, ChildUse::Parent, {"this text", "dieser Text", "ce texte"}, MODE(Help)},
    {"version",
     'V',
     nullptr,
     ChildUse::Parent,
     {"the program's version", "die Version des Programms", "la version du programme"},
     MODE(Version)},
    {"no-machine-warnings",
     0,
     nullptr,
     ChildUse::PerTerminal,
     {"leaves out the warnings about the machine (a fleet's parent says them once)",
      "lässt die Warnungen zum Rechner aus (der Elternlauf sagt sie einmal)",
      "omet les avertissements sur la machine (le parent les dit une fois)"},
     FLAG(noMachineWarnings),
     nullptr,
     true},
    {"via",
     0,
     "window|cli",
     ChildUse::PerTerminal,
     {"what the history names as the run's origin (the window sets it for its runs)",
      "was der Verlauf als Ursprung des Laufs nennt (das Fenster setzt es für seine Läufe)",
      "ce que l'historique nomme comme origine de l'exécution (la fenêtre le fixe pour ses exécutions)"},
     [](CommandLine& c, const std::string& v, std::string* error) {
       // A wrong value writes the message and yields false through the comma operator, so error
       // must point to a string.
       if (v != "window" && v != "cli") return *error = "--via takes window or cli", false;
       return c.via = v, true;
     },
     "window cli",
     true},
    {"bash-completion",
     0,
     nullptr,
     ChildUse::Parent,
     {"prints the bash completion script", "gibt das Bash-Vervollständigungsskript aus",
      "affiche le script de complétion bash"},
     MODE(Completion),
     nullptr,
     true},
};

#undef STORE
#undef FLAG
#undef MODE

// The rules between options, after all were read.
bool CheckCombinations(CommandLine& cmd, std::string* error) {
  // Returning a terminal to run-time mode needs no window: it is a command-line job.
  if (!cmd.resetTerminal.empty() && cmd.mode == Mode::Window) cmd.mode = Mode::Cli;
  // What remains here is a clash with another mode, such as --list --reset-terminal ID.
  if (!cmd.resetTerminal.empty() && cmd.mode != Mode::Cli) {
    *error = "--reset-terminal goes with --cli";
    return false;
  }
  // This has to come after the mode was settled above: --quiet --reset-terminal ID is accepted
  // without --cli, because the mode has become Cli by now.
  if (cmd.quiet && cmd.mode != Mode::Cli) {
    *error = "--quiet goes with --cli";
    return false;
  }
  if (cmd.check && cmd.mode == Mode::Window) cmd.mode = Mode::Cli;
  // A reset runs in Cli mode as well, so the mode alone would not tell the two jobs apart and
  // --check with --reset-terminal needs its own test.
  if (cmd.check && (cmd.mode != Mode::Cli || !cmd.resetTerminal.empty())) {
    *error = "--check goes with --package FILE and --device ID (or --all)";
    return false;
  }
  const bool history = cmd.mode == Mode::History;
  // Zero and empty text stand for "not given", so an empty --terminal= counts as absent here.
  if ((cmd.limit != 0 || !cmd.terminal.empty() || !cmd.since.empty()) && !history) {
    *error = "--limit, --terminal and --since go with --history";
    return false;
  }
  // In the history --all means every attempt, which contradicts a limit. Elsewhere a limit was
  // refused just above.
  if (history && cmd.all && cmd.limit != 0) {
    *error = "--limit and --all exclude each other";
    return false;
  }
  if (history && !cmd.devices.empty()) {
    *error = "--history names a terminal with --terminal ID";
    return false;
  }
  // --all selects terminals only outside the history, so --history --all does not count as several
  // runs and passes the next test.
  const bool several = (cmd.all && !history) || cmd.devices.size() > 1;
  // Window mode is allowed on purpose, since several terminals may be installed with or without
  // --cli. --list --all is refused here, and so is --history --model N, even with --all.
  if ((several || !cmd.model.empty() || cmd.jobs != 0) &&
      ((cmd.mode != Mode::Cli && cmd.mode != Mode::Window) || !cmd.resetTerminal.empty())) {
    *error = "--all, --model, --jobs and several --device go with --package FILE, with or without --cli";
    return false;
  }
  // One names the terminals and the other takes all attached ones, so together the selection would
  // be ambiguous.
  if (cmd.all && !cmd.devices.empty()) {
    *error = "--all and --device exclude each other";
    return false;
  }
  if (!cmd.model.empty() && !cmd.all) {
    *error = "--model goes with --all";
    return false;
  }
  // A reset is exempt because it carries its own terminal ID and needs no package. Window mode is
  // not held to this rule, whereas --check is, having been moved to Cli: --check --device A
  // without --package fails here.
  if (cmd.mode == Mode::Cli && cmd.resetTerminal.empty() &&
      ((cmd.device.empty() && !cmd.all) || cmd.package.empty())) {
    *error = "--cli needs --device ID (or --all) and --package FILE";
    return false;
  }
  return true;
}

}  // namespace

// Hands out the table itself, not a copy. The option pointers in cmd.given point into the same
// table.
const std::vector<CommandLine::Option>& CommandLineOptions() {
  return kOptions;
}

bool ParseCommandLine(int argc, char** argv, CommandLine& cmd, std::string* error) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // Qt's own options, handled by the window toolkit.
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "-style") == 0) {
      // Both options take a value, so the following word is skipped along with the name: -platform
      // offscreen disappears completely. As the last word, the name simply ends the loop.
      ++i;
      continue;
    }
    args.emplace_back(argv[i]);
  }
  // The names are listed in table order, because the scanner reports an option as an index that is
  // used on kOptions below. Filtering or sorting this list would apply the wrong entries.
  std::vector<cmdline::OptionName> names;
  for (const CommandLine::Option& o : kOptions)
    names.push_back({o.name, o.shortName, o.valueName != nullptr});
  cmdline::Scanned scanned;
  if (!cmdline::Scan(args, names, &scanned, error)) return false;
  // No mode takes free arguments, so a package named without --package is an error and is not
  // guessed at.
  if (!scanned.positional.empty()) {
    *error = "unexpected argument " + scanned.positional.front();
    return false;
  }
  // Options take effect in the order given: a repeated --package keeps its last value, while a
  // repeated --device adds to the list.
  for (const cmdline::Given& given : scanned.options) {
    const CommandLine::Option& option = kOptions[given.option];
    if (!option.apply(cmd, given.value, error)) return false;
    // Recorded only once applied, with repeats kept. The stored pointer stays valid because
    // kOptions is constant and never grows.
    cmd.given.emplace_back(&option, given.value);
  }
  return CheckCombinations(cmd, error);
}

// Rebuilds the shared part of a child's command line from what the user gave, in the same order.
// For --all --jobs 4 --language fr --no-backup-ok the result is --language=fr and --no-backup-ok.
std::vector<std::string> ChildArguments(const CommandLine& cmd) {
  std::vector<std::string> args;
  for (const auto& [option, value] : cmd.given) {
    // Parent options such as --all or --jobs stop here. PerTerminal ones such as --device or
    // --backup are left out as well, since their values differ from run to run and copying them
    // would give each child the whole selection.
    if (option->child != ChildUse::Passed) continue;
    // One word per option: a value that begins with "--" stays a value.
    args.push_back(std::string("--") + option->name + (option->valueName ? "=" + value : std::string()));
  }
  return args;
}
