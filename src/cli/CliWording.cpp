#include "cli/CliWording.h"

#include "cli/CliCheckTexts.h"
#include "cli/CliExitCodes.h"
#include "install/Outcomes.h"
#include "install/StartRefusal.h"
#include "texts/HistoryTexts.h"
#include "texts/Notices.h"
#include "texts/StringTable.h"
#include "texts/Trilingual.h"

namespace {

using texts::Language;
using texts::Pick;
using texts::Trilingual;

const Trilingual kLabels[] = {
    {"Terminal", "Terminal", "Terminal"},
    {"part", "Teil", "partie"},
    {"version before", "Version vorher", "version avant"},
    {"version after", "Version nachher", "version après"},
    {"version of the download", "Version der Download-Datei", "version du fichier"},
    {"backup before part", "Sicherung vor Teil", "sauvegarde avant la partie"},
    {"Result", "Ergebnis", "Résultat"},
    {"This terminal cannot upload its firmware: no backup is made.",
     "Dieses Terminal kann seine Firmware nicht hochladen: es wird keine Sicherung erstellt.",
     "Ce terminal ne peut pas envoyer son firmware : aucune sauvegarde n'est faite."},
    {"(zozi-upgrade answers OK)", "(zozi-upgrade antwortet OK)", "(zozi-upgrade répond OK)"},
    {"package refused", "Paket abgelehnt", "paquet refusé"},
};
static_assert(std::size(kLabels) == static_cast<size_t>(CliLabel::Count));

// The outcomes only the command line has; the history's own words translate the others.
const std::pair<AttemptOutcome, Trilingual> kOutcomes[] = {
    {AttemptOutcome::Usage, {"usage error", "Aufruffehler", "erreur d'appel"}},
    {AttemptOutcome::NoPackageFile, {"no package file", "keine Paketdatei", "pas de fichier de paquet"}},
    {AttemptOutcome::NoTerminal, {"terminal not found", "Terminal nicht gefunden", "terminal introuvable"}},
    {AttemptOutcome::TerminalBusy, {"terminal busy", "Terminal belegt", "terminal occupé"}},
    {AttemptOutcome::Setup, {"setup failed", "Einrichtung unbrauchbar", "configuration inutilisable"}},
};

const Trilingual kResultFacts[] = {
    {"terminal %1", "Terminal %1", "terminal %1"},
    {"versions %1 -> %2", "Versionen %1 -> %2", "versions %1 -> %2"},
    {"backups: %1", "Sicherungen: %1", "sauvegardes : %1"},
    {"no backup", "keine Sicherung", "aucune sauvegarde"},
    {"unknown", "unbekannt", "inconnue"},
};

struct NextStep {
  int code;
  Trilingual text;
};
const NextStep kNextSteps[] = {
    {kCliFailed,
     {"Next: zozi-upgrade --list shows whether terminal %1 is back; if it stays in DFU mode, zozi-upgrade "
      "--reset-terminal %1; then run the same command again.",
      "Weiter: zozi-upgrade --list zeigt, ob Terminal %1 zurück ist; bleibt es im DFU-Modus, zozi-upgrade "
      "--reset-terminal %1; dann denselben Befehl erneut ausführen.",
      "Ensuite : zozi-upgrade --list montre si le terminal %1 est revenu ; s'il reste en mode DFU, "
      "zozi-upgrade --reset-terminal %1 ; puis relancez la même commande."}},
    {kCliUsage,
     {"Next: correct the command line (zozi-upgrade --help) and run it again.",
      "Weiter: den Aufruf berichtigen (zozi-upgrade --help) und erneut ausführen.",
      "Ensuite : corrigez la ligne de commande (zozi-upgrade --help) et relancez-la."}},
    {kCliNotStarted,
     {"Next: nothing was written; mend what the message names, then run the same command again.",
      "Weiter: nichts wurde geschrieben; beheben Sie, was die Meldung nennt, dann denselben Befehl erneut "
      "ausführen.",
      "Ensuite : rien n'a été écrit ; corrigez ce que le message indique, puis relancez la même commande."}},
    {kCliUnverified,
     {"Next: zozi-upgrade --list shows the versions of terminal %1 now; compare them with the package's.",
      "Weiter: zozi-upgrade --list zeigt die jetzigen Versionen von Terminal %1; vergleichen Sie sie mit "
      "denen des Pakets.",
      "Ensuite : zozi-upgrade --list montre les versions actuelles du terminal %1 ; comparez-les à celles du "
      "paquet."}},
    {kCliPackageRefused,
     {"Next: nothing was written; get the package meant for this terminal (or download it again) and run "
      "again.",
      "Weiter: nichts wurde geschrieben; besorgen Sie das Paket für dieses Terminal (oder laden Sie es "
      "erneut) "
      "und führen Sie den Befehl erneut aus.",
      "Ensuite : rien n'a été écrit ; procurez-vous le paquet prévu pour ce terminal (ou téléchargez-le à "
      "nouveau) et relancez."}},
    {kCliNoFile,
     {"Next: check the path given with --package.", "Weiter: prüfen Sie den mit --package angegebenen Pfad.",
      "Ensuite : vérifiez le chemin donné avec --package."}},
    {kCliNoTerminal,
     {"Next: zozi-upgrade --list shows the attached terminals and their IDs.",
      "Weiter: zozi-upgrade --list zeigt die angeschlossenen Terminals und ihre Kennungen.",
      "Ensuite : zozi-upgrade --list montre les terminaux branchés et leurs identifiants."}},
    {kCliSetup,
     {"Next: mend the setting named above; zozi-upgrade --support-report FILE collects the facts for "
      "support.",
      "Weiter: beheben Sie die oben genannte Einstellung; zozi-upgrade --support-report DATEI sammelt die "
      "Angaben für den Support.",
      "Ensuite : corrigez le réglage indiqué ci-dessus ; zozi-upgrade --support-report FICHIER rassemble les "
      "faits pour le support."}},
    {kCliTimedOut,
     {"Next: unplug and plug in terminal %1, then zozi-upgrade --list; if it stays in DFU mode, zozi-upgrade "
      "--reset-terminal %1.",
      "Weiter: Terminal %1 aus- und wieder einstecken, dann zozi-upgrade --list; bleibt es im DFU-Modus, "
      "zozi-upgrade --reset-terminal %1.",
      "Ensuite : débranchez et rebranchez le terminal %1, puis zozi-upgrade --list ; s'il reste en mode DFU, "
      "zozi-upgrade --reset-terminal %1."}},
    {kCliTerminalBusy,
     {"Next: wait until the other program has ended, then run the same command again.",
      "Weiter: warten Sie, bis das andere Programm beendet ist, dann denselben Befehl erneut ausführen.",
      "Ensuite : attendez la fin de l'autre programme, puis relancez la même commande."}},
    {kCliNotRecorded,
     {"Next: nothing needs doing on the terminal; make the installation history writable (disk space, "
      "permissions) so that the next runs are recorded.",
      "Weiter: am Terminal ist nichts zu tun; machen Sie den Installationsverlauf beschreibbar "
      "(Speicherplatz, Rechte), damit die nächsten Läufe aufgezeichnet werden.",
      "Ensuite : rien à faire sur le terminal ; rendez l'historique des installations accessible en écriture "
      "(espace disque, droits) pour que les prochaines exécutions soient enregistrées."}},
    {kCliInterrupted,
     {"Next: run the same command again to install what is left.",
      "Weiter: denselben Befehl erneut ausführen, um den Rest zu installieren.",
      "Ensuite : relancez la même commande pour installer le reste."}},
};

// The welcome and prepare boxes speak of buttons and the next window: the command line
// says what to prepare, in one text, once.
const Trilingual kPrepare = {
    "Before the update: save the patient data not yet sent to the practice system, put the terminal in "
    "desktop (stationary) mode and connect it by USB. Keep the admin PIN ready: the terminal's display asks "
    "for it during the update. Ctrl-C stops the run before the installation starts.",
    "Vor dem Update: sichern Sie die noch nicht an das Primärsystem übertragenen Patientendaten, schalten "
    "Sie "
    "das Terminal in den stationären Modus und verbinden Sie es per USB. Halten Sie die Admin-PIN bereit: "
    "das "
    "Display des Terminals fragt während des Updates danach. Strg-C beendet den Lauf vor dem Start der "
    "Installation.",
    "Avant la mise à jour : sauvegardez les données patients pas encore transmises au système principal, "
    "mettez le terminal en mode stationnaire et branchez-le par USB. Gardez le code PIN administrateur à "
    "portée : l'écran du terminal le demande pendant la mise à jour. Ctrl-C arrête l'exécution avant le "
    "début "
    "de l'installation."};
const Trilingual kNextPartFollows = {"The next part follows.", "Der nächste Teil folgt.",
                                     "La partie suivante suit."};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return {};
  text.erase(0, first);
  text.erase(text.find_last_not_of(" \n") + 1);
  return text;
}

}  // namespace

std::string CliLabelText(CliLabel label, Language language) {
  return Pick(kLabels[static_cast<size_t>(label)], language);
}

std::string CliOutcomeText(const std::string& outcome, Language language) {
  if (const OutcomeRow* row = OutcomeRowOfWord(outcome))
    for (const auto& [own, text] : kOutcomes)
      if (own == row->outcome) return Pick(text, language);
  return texts::HistoryResultText(outcome, language);
}

std::string CliResultLine(const CliResultFacts& facts, Language language) {
  auto fact = [&](size_t i, std::vector<std::string> arguments) {
    return texts::FillPlaceholders(Pick(kResultFacts[i], language), arguments);
  };
  const std::string unknown = Pick(kResultFacts[4], language);
  std::string line =
      CliLabelText(CliLabel::Result, language) + ": " + CliOutcomeText(facts.outcome, language);
  if (!facts.terminal.empty()) line += ", " + fact(0, {facts.terminal});
  if (!facts.before.empty() || !facts.after.empty())
    line += ", " + fact(1, {facts.before.empty() ? unknown : facts.before,
                            facts.after.empty() ? unknown : facts.after});
  std::string backups;
  for (const std::string& b : facts.backups) backups += (backups.empty() ? "" : ", ") + b;
  line += ", " + (backups.empty() ? std::string(Pick(kResultFacts[3], language)) : fact(2, {backups}));
  return line;
}

std::string CliNextStep(int exitCode, const std::string& terminal, Language language) {
  for (const NextStep& step : kNextSteps)
    if (step.code == exitCode)
      return texts::FillPlaceholders(Pick(step.text, language), {terminal.empty() ? "ID" : terminal});
  return {};
}

std::string CliWizardText(const std::string& text, Language language) {
  const texts::ContactData none;
  for (texts::NoticeKind kind : {texts::NoticeKind::Welcome, texts::NoticeKind::Prepare}) {
    if (text != texts::NoticeFor(kind, language, none).text) continue;
    return kind == texts::NoticeKind::Welcome ? Pick(kPrepare, language) : std::string();
  }
  const int offset = texts::StringOffset(language);
  std::string shown = Replace(text, texts::LoadString(183 + offset), Pick(kNextPartFollows, language));
  // Said with a refused package, whose reason follows: the command line chose its file already.
  shown = Replace(shown, texts::LoadString(160 + offset), "");
  // A status word of the terminal's host that tells a technician nothing he can act on.
  shown = Replace(shown, texts::LoadString(121 + offset), "");
  return Trimmed(shown);
}

std::vector<std::string> CliOwnTexts(Language language) {
  std::vector<std::string> all;
  auto add = [&](const Trilingual& t) {
    // Placeholders split a text: its fixed pieces are what can be found in an output.
    const std::string text = Pick(t, language);
    size_t from = 0;
    for (size_t at = text.find('%'); from < text.size(); at = text.find('%', from)) {
      const std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
      if (piece.size() >= 8) all.push_back(piece);
      if (at == std::string::npos) break;
      from = at + 2;
    }
  };
  for (const Trilingual& t : kLabels) add(t);
  for (const auto& [outcome, t] : kOutcomes) add(t);
  for (const Trilingual& t : kResultFacts) add(t);
  for (const NextStep& step : kNextSteps) add(step.text);
  for (const Trilingual* t : {&kPrepare, &kNextPartFollows}) add(*t);
  // The reasons of a refused start and the check's own words come from tables of their own.
  auto addText = [&](const std::string& text) { add({text.c_str(), text.c_str(), text.c_str()}); };
  for (PartCheck check : kPartChecks) addText(PartCheckRule(check, language));
  for (const std::string& piece : StartRefusalPieces(language)) addText(piece);
  for (const std::string& text : CheckOwnTexts(language)) addText(text);
  return all;
}
