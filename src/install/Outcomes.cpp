/*
 * Holds one constant table of outcomes and answers lookups over it: from an outcome to its word,
 * exit code and rank, from a word back to its row, and from an exit code to its rank. Lookups scan
 * from the top and stop at the first match, so row order matters where outcomes share an exit
 * code. ExitCodeRows picks the rows that carry a meaning, and ExitCodesWorstFirst builds on it and
 * on ExitCodeRank. The table never changes at run time, so references and pointers to its rows
 * stay valid throughout the run, and callers free nothing.
 */
#include "install/Outcomes.h"

#include <algorithm>
#include <iterator>

namespace {

// One row per outcome. The first row of an exit code carries its meaning for --help and the
// manual page; the rank orders the exit codes of several terminals, worst highest.
const OutcomeRow kOutcomes[] = {
    {AttemptOutcome::Success,
     "success",
     kCliSuccess,
     0,
     {"installed and verified (--list: terminals listed; --reset-terminal: returned to run-time mode)",
      "installiert und geprüft (--list: Terminals aufgelistet; --reset-terminal: im Betriebsmodus)",
      "installé et vérifié (--list : terminaux listés ; --reset-terminal : revenu en mode normal)"}},
    {AttemptOutcome::Failed,
     "failed",
     kCliFailed,
     11,
     {"the installation failed: the terminal reported an error or the versions differ "
      "(--reset-terminal: the terminal did not return)",
      "die Installation ist fehlgeschlagen: das Terminal meldete einen Fehler oder die Versionen weichen "
      "ab "
      "(--reset-terminal: das Terminal kam nicht zurück)",
      "l'installation a échoué : le terminal a signalé une erreur ou les versions diffèrent "
      "(--reset-terminal : le terminal n'est pas revenu)"}},
    {AttemptOutcome::Open, "open", kCliFailed, 11, {}},
    {AttemptOutcome::Usage,
     "usage error",
     kCliUsage,
     2,
     {"usage error: unknown option, missing value, --cli without --device or --package",
      "Aufruffehler: unbekannte Option, fehlender Wert, --cli ohne --device oder --package",
      "erreur d'appel : option inconnue, valeur manquante, --cli sans --device ou --package"}},
    {AttemptOutcome::NotStarted,
     "not started",
     kCliNotStarted,
     7,
     {"not started: the start checks or the terminal refused the installation (also a firmware or loader "
      "version the package does not name)",
      "nicht gestartet: die Startprüfungen oder das Terminal lehnten die Installation ab (auch eine "
      "Firmware- "
      "oder Loader-Version, die das Paket nicht nennt)",
      "non démarrée : les contrôles de départ ou le terminal ont refusé l'installation (aussi une version "
      "de "
      "firmware ou de chargeur que le paquet ne nomme pas)"}},
    {AttemptOutcome::Cancelled, "cancelled", kCliNotStarted, 7, {}},
    {AttemptOutcome::NotVerifiable,
     "not verifiable",
     kCliUnverified,
     9,
     {"installed, but the versions could not be read back to verify it",
      "installiert, aber die Versionen ließen sich zur Prüfung nicht zurücklesen",
      "installé, mais les versions n'ont pas pu être relues pour le vérifier"}},
    {AttemptOutcome::Refused,
     "package not accepted",
     kCliPackageRefused,
     6,
     {"package refused: damaged, wrongly signed, renamed, a download file, or built for another model",
      "Paket abgelehnt: beschädigt, falsch signiert, umbenannt, eine Download-Datei oder für ein anderes "
      "Modell gebaut",
      "paquet refusé : endommagé, mal signé, renommé, un fichier de téléchargement ou fait pour un autre "
      "modèle"}},
    {AttemptOutcome::NoPackageFile,
     "no package file",
     kCliNoFile,
     4,
     {"the package file is missing or cannot be read", "die Paketdatei fehlt oder ist nicht lesbar",
      "le fichier du paquet manque ou ne peut pas être lu"}},
    {AttemptOutcome::NoTerminal,
     "terminal not found",
     kCliNoTerminal,
     5,
     {"no terminal with that ID is attached (--list: no terminal at all)",
      "kein Terminal mit dieser Kennung ist angeschlossen (--list: gar keines)",
      "aucun terminal avec cet identifiant n'est branché (--list : aucun terminal)"}},
    {AttemptOutcome::Setup,
     "setup failed",
     kCliSetup,
     3,
     {"settings, keys or device backend cannot be used",
      "Einstellungen, Schlüssel oder Geräteanbindung sind nicht verwendbar",
      "les réglages, les clés ou l'accès aux appareils sont inutilisables"}},
    {AttemptOutcome::TimedOut,
     "timed out",
     kCliTimedOut,
     12,
     {"the terminal stopped answering; the run gave up after its time limit",
      "das Terminal antwortete nicht mehr; der Lauf gab nach seiner Frist auf",
      "le terminal ne répondait plus ; l'exécution a abandonné après son délai"}},
    {AttemptOutcome::TerminalBusy,
     "terminal busy",
     kCliTerminalBusy,
     8,
     {"another program is updating the terminal (it holds the terminal's lock)",
      "ein anderes Programm aktualisiert das Terminal (es hält dessen Sperre)",
      "un autre programme met à jour le terminal (il en détient le verrou)"}},
    {AttemptOutcome::NotRecorded,
     "not recorded",
     kCliNotRecorded,
     1,
     {"installed and verified, but the installation history could not record it (any other outcome keeps "
      "its code; an \"error\" event and the standard error say it)",
      "installiert und geprüft, aber der Installationsverlauf konnte es nicht aufzeichnen (jedes andere "
      "Ergebnis behält seinen Code; ein \"error\"-Ereignis und die Standardfehlerausgabe sagen es)",
      "installé et vérifié, mais l'historique des installations n'a pas pu l'enregistrer (tout autre "
      "résultat garde son code ; un événement \"error\" et la sortie d'erreur le disent)"}},
    {AttemptOutcome::Interrupted,
     "interrupted",
     kCliInterrupted,
     10,
     {"interrupted (Ctrl-C, SIGTERM, SIGHUP); during a transfer only after the part ended",
      "unterbrochen (Strg-C, SIGTERM, SIGHUP); während einer Übertragung erst nach dem Ende des Teils",
      "interrompu (Ctrl-C, SIGTERM, SIGHUP) ; pendant un transfert seulement après la fin de la partie"}},
    {AttemptOutcome::ProgramStopped, "program stopped", kCliInterrupted, 10, {}},
};

}  // namespace

const OutcomeRow& OutcomeRowOf(AttemptOutcome outcome) {
  for (const OutcomeRow& row : kOutcomes)
    if (row.outcome == outcome) return row;
  // An outcome without a row is reported as a failure, with exit code 1, never as a success. The
  // call recurses once at most because Failed has a row; without that row it would call itself
  // without end.
  return OutcomeRowOf(AttemptOutcome::Failed);  // every outcome has its row (tested)
}

// Compares whole words, case included: "usage error" finds its row, "Usage error" gives null.
// Words must stay unique, since a second row with the same word could never be found here.
const OutcomeRow* OutcomeRowOfWord(std::string_view word) {
  for (const OutcomeRow& row : kOutcomes)
    if (word == row.word) return &row;
  return nullptr;
}

std::vector<const OutcomeRow*> ExitCodeRows() {
  std::vector<const OutcomeRow*> rows;
  // A row written with {} has a null English meaning and is skipped, which leaves one row for a
  // shared code: Failed stands for 1, Open does not appear. A new exit code needs a meaning on its
  // first row, or it is missing here and in ExitCodesWorstFirst.
  for (const OutcomeRow& row : kOutcomes)
    if (row.meaning.english != nullptr) rows.push_back(&row);
  // The table already stands in ascending code order; sorting keeps the list right if a row is
  // later put elsewhere.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const OutcomeRow* a, const OutcomeRow* b) { return a->exitCode < b->exitCode; });
  return rows;
}

const char* OutcomeWord(AttemptOutcome outcome) {
  return OutcomeRowOf(outcome).word;
}

// Not reversible: Failed and Open both give 1, NotStarted and Cancelled both 3, Interrupted and
// ProgramStopped both 130. Only the word tells them apart.
int ExitCodeOf(AttemptOutcome outcome) {
  return OutcomeRowOf(outcome).exitCode;
}

// Takes the rank from the first row with this code, so rows that share a code must share a rank
// too: both rows of 130 have 10.
int ExitCodeRank(int code) {
  for (const OutcomeRow& row : kOutcomes)
    if (row.exitCode == code) return row.rank;
  // Below the 0 of success, so an unknown code never outranks a known one.
  return -1;
}

// With the present ranks the result is 9, 1, 130, 4, 10, 3, 5, 7, 6, 8, 2, 11: a time-out (rank
// 12) leads, and an unrecorded success (rank 1) comes last.
std::vector<int> ExitCodesWorstFirst() {
  std::vector<int> codes;
  // ExitCodeRows yields each code once; the bare table would list 1, 3 and 130 twice. Rank 0 is
  // success and is left out.
  for (const OutcomeRow* row : ExitCodeRows())
    if (row->rank > 0) codes.push_back(row->exitCode);
  std::stable_sort(codes.begin(), codes.end(),
                   [](int a, int b) { return ExitCodeRank(a) > ExitCodeRank(b); });
  return codes;
}
