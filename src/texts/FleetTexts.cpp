#include "texts/FleetTexts.h"

#include "texts/Trilingual.h"

namespace texts {
namespace {

constexpr Trilingual kTexts[] = {
    {"Update several terminals…", "Mehrere Terminals aktualisieren…", "Mettre à jour plusieurs terminaux…"},
    {"Update several terminals", "Mehrere Terminals aktualisieren", "Mettre à jour plusieurs terminaux"},
    {"Terminal", "Terminal", "Terminal"},
    {"Model", "Modell", "Modèle"},
    {"Firmware", "Firmware", "Firmware"},
    {"Loader", "Loader", "Loader"},
    {"Backup possible", "Sicherung möglich", "Sauvegarde possible"},
    {"Access", "Zugriff", "Accès"},
    {"Package", "Paket", "Paquet"},
    {"Part", "Teil", "Partie"},
    {"Phase", "Phase", "Phase"},
    {"Progress", "Fortschritt", "Progression"},
    {"Before", "Vorher", "Avant"},
    {"After", "Nachher", "Après"},
    {"Result", "Ergebnis", "Résultat"},
    {"Backups", "Sicherungen", "Sauvegardes"},
    {"Time", "Zeit", "Durée"},
    {"Package:", "Paket:", "Paquet :"},
    {"Browse…", "Durchsuchen…", "Parcourir…"},
    {"Backup folder:", "Sicherungsordner:", "Dossier de sauvegarde :"},
    {"Backup name:", "Sicherungsname:", "Nom de sauvegarde :"},
    {"{id} becomes the terminal's ID; no folder: no backup",
     "{id} wird zur ID des Terminals; kein Ordner: keine Sicherung",
     "{id} devient l'ID du terminal ; sans dossier : pas de sauvegarde"},
    {"Start", "Starten", "Démarrer"},
    {"Stop", "Anhalten", "Arrêter"},
    {"Close", "Schließen", "Fermer"},
    {"yes", "ja", "oui"},
    {"no", "nein", "non"},
    {"-", "-", "-"},
    {"yes", "ja", "oui"},
    {"busy (process %1)", "belegt (Prozess %1)", "occupé (processus %1)"},
    {"DFU mode: left alone", "DFU-Modus: wird ausgelassen", "mode DFU : laissé de côté"},
    {"Choose a package.", "Wählen Sie ein Paket.", "Choisissez un paquet."},
    {"installs parts %1", "installiert Teile %1", "installe les parties %1"},
    {"refused: %1", "abgelehnt: %1", "refusé : %1"},
    {"versions cannot be read", "Versionen nicht lesbar", "versions illisibles"},
    {"part %1 names no cross-certificate list", "Teil %1 nennt keine Cross-Zertifikatsliste",
     "la partie %1 ne nomme aucune liste de certificats croisés"},
    {"the catalog version does not fit the firmware part", "die Katalogversion passt nicht zum Firmware-Teil",
     "la version du catalogue ne convient pas à la partie firmware"},
    {"the package is not for model %1", "das Paket ist nicht für Modell %1",
     "le paquet n'est pas pour le modèle %1"},
    {"firmware %1 is not among the supported versions", "Firmware %1 ist keine der unterstützten Versionen",
     "le firmware %1 ne fait pas partie des versions prises en charge"},
    {"no firmware part follows part %1", "auf Teil %1 folgt kein Firmware-Teil",
     "aucune partie firmware ne suit la partie %1"},
    {"the firmware part is not meant for this terminal", "der Firmware-Teil ist nicht für dieses Terminal",
     "la partie firmware n'est pas destinée à ce terminal"},
    {"Tick the terminals to update.", "Haken Sie die zu aktualisierenden Terminals an.",
     "Cochez les terminaux à mettre à jour."},
    {"The package fits none of the ticked terminals: %1", "Das Paket passt zu keinem angehakten Terminal: %1",
     "Le paquet ne convient à aucun terminal coché : %1"},
    {"Ready: %1 of %2 ticked terminals take the package.",
     "Bereit: %1 von %2 angehakten Terminals nehmen das Paket.",
     "Prêt : %1 des %2 terminaux cochés acceptent le paquet."},
    {"Enter the PIN on terminal %1", "PIN am Terminal %1 eingeben", "Saisissez le PIN sur le terminal %1"},
    {"waiting", "wartet", "en attente"},
    {"Stop every installation?\n\nEach terminal stops at its next safe point: at once while nothing has been "
     "written, else after the part being written.",
     "Alle Installationen anhalten?\n\nJedes Terminal hält am nächsten sicheren Punkt an: sofort, solange "
     "nichts "
     "geschrieben wurde, sonst nach dem Teil, der gerade geschrieben wird.",
     "Arrêter toutes les installations ?\n\nChaque terminal s'arrête à son prochain point sûr : tout de "
     "suite tant "
     "que rien n'a été écrit, sinon après la partie en cours d'écriture."},
    {"Stopping: each terminal ends at its next safe point.",
     "Wird angehalten: jedes Terminal endet am nächsten sicheren Punkt.",
     "Arrêt : chaque terminal s'arrête à son prochain point sûr."},
    {"%1 of %2 terminals verified.", "%1 von %2 Terminals überprüft.", "%1 des %2 terminaux vérifiés."},
    {"start", "Start", "démarrage"},
    {"initialisation", "Initialisierung", "initialisation"},
    {"PIN", "PIN", "PIN"},
    {"upload", "Upload", "téléversement"},
    {"download", "Download", "téléchargement"},
    {"manifestation", "Manifestation", "manifestation"},
    {"verification", "Überprüfung", "vérification"},
    {"end", "Ende", "fin"},
    {"its run ended with exit code %1 and no result; check the terminal with zozi-upgrade --list",
     "sein Lauf endete mit Rückgabewert %1 und ohne Ergebnis; prüfen Sie das Terminal mit zozi-upgrade "
     "--list",
     "son exécution s'est terminée avec le code de sortie %1 et sans résultat ; vérifiez le terminal avec "
     "zozi-upgrade --list"},
    {"its run ended with exit code %1 against its result; check the terminal with zozi-upgrade --list",
     "sein Lauf endete mit Rückgabewert %1 entgegen seinem Ergebnis; prüfen Sie das Terminal mit "
     "zozi-upgrade "
     "--list",
     "son exécution s'est terminée avec le code de sortie %1, contraire à son résultat ; vérifiez le "
     "terminal "
     "avec zozi-upgrade --list"},
    {"its run ended by signal %1 (%2); check the terminal with zozi-upgrade --list",
     "sein Lauf endete durch Signal %1 (%2); prüfen Sie das Terminal mit zozi-upgrade --list",
     "son exécution s'est terminée par le signal %1 (%2) ; vérifiez le terminal avec zozi-upgrade --list"},
    {"its run could not be started: %1", "sein Lauf konnte nicht gestartet werden: %1",
     "son exécution n'a pas pu être démarrée : %1"},
    {"not started: the run was interrupted first", "nicht gestartet: der Lauf wurde vorher unterbrochen",
     "non démarré : l'exécution a été interrompue avant"},
    {"terminal %1 is named twice", "Terminal %1 ist zweimal genannt", "le terminal %1 est nommé deux fois"},
    {"terminal %1 is named twice (as %2)", "Terminal %1 ist zweimal genannt (als %2)",
     "le terminal %1 est nommé deux fois (comme %2)"},
    {"the backups of %1 and %2 would both be %3", "die Sicherungen von %1 und %2 wären beide %3",
     "les sauvegardes de %1 et %2 seraient toutes deux %3"},
    {"the backups of %1 and %2 would both be %3; put {id} in the backup name",
     "die Sicherungen von %1 und %2 wären beide %3; setzen Sie {id} in den Sicherungsnamen",
     "les sauvegardes de %1 et %2 seraient toutes deux %3 ; mettez {id} dans le nom de sauvegarde"},
    {"the folder %1 for the backup of %2 does not exist",
     "der Ordner %1 für die Sicherung von %2 existiert nicht",
     "le dossier %1 pour la sauvegarde de %2 n'existe pas"},
    {"cannot find this program's own file to start a run per terminal",
     "die eigene Programmdatei für einen Lauf je Terminal ist nicht zu finden",
     "impossible de trouver le fichier de ce programme pour lancer une exécution par terminal"},
    {"enter the PIN on the terminal", "PIN am Terminal eingeben", "saisissez le PIN sur le terminal"},
    {"... %1 more (%2 running, %3 ended)", "... %1 weitere (%2 laufen, %3 beendet)",
     "... %1 de plus (%2 en cours, %3 terminés)"},
    {"terminal %1 is in DFU mode and is left alone; zozi-upgrade --cli --reset-terminal %1 returns it to "
     "run-time mode",
     "Terminal %1 ist im DFU-Modus und wird ausgelassen; zozi-upgrade --cli --reset-terminal %1 bringt es in "
     "den Betriebsmodus zurück",
     "le terminal %1 est en mode DFU et est laissé de côté ; zozi-upgrade --cli --reset-terminal %1 le remet "
     "en mode normal"},
    {"no terminal in run-time mode is attached", "kein Terminal im Betriebsmodus ist angeschlossen",
     "aucun terminal en mode normal n'est branché"},
    {"no terminal of model %1 in run-time mode is attached",
     "kein Terminal des Modells %1 im Betriebsmodus ist angeschlossen",
     "aucun terminal du modèle %1 en mode normal n'est branché"},
};
// The array takes its length from its rows, so a missing or surplus row stops the build here
// instead of shifting texts at run time. Only the number is compared: two swapped rows, or a row
// added at the wrong place, still pass.
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(FleetText::Count));

// The left-hand words are the ones events carry, not display texts, and must match exactly,
// including case: "pin" is found, "PIN" is not. Nothing checks this table against the enum, so a
// new phase needs a row here as well as one in kTexts.
constexpr std::pair<const char*, FleetText> kPhases[] = {
    {"start", FleetText::PhaseStart},
    {"initialisation", FleetText::PhaseInitialisation},
    {"pin", FleetText::PhasePin},
    {"upload", FleetText::PhaseUpload},
    {"download", FleetText::PhaseDownload},
    {"manifestation", FleetText::PhaseManifestation},
    {"verification", FleetText::PhaseVerification},
    {"end", FleetText::PhaseEnd},
};

}  // namespace

// `text` must be a real text, not Count, which is one past the last row. Verified in French with
// the arguments "3" and "5" gives "3 des 5 terminaux vérifiés."
std::string FleetTextFor(FleetText text, Language language, const std::vector<std::string>& arguments) {
  return FillPlaceholders(Pick(kTexts[static_cast<size_t>(text)], language), arguments);
}

std::array<std::string, 6> FleetConsoleTitles(Language language) {
  static constexpr Trilingual kTitles[] = {
      {"TERMINAL", "TERMINAL", "TERMINAL"},
      {"BEFORE", "VORHER", "AVANT"},
      {"AFTER", "NACHHER", "APRÈS"},
      {"RESULT", "ERGEBNIS", "RÉSULTAT"},
      {"BACKUPS", "SICHERUNGEN", "SAUVEGARDES"},
      {"TIME", "ZEIT", "DURÉE"},
  };
  std::array<std::string, 6> titles;
  for (size_t i = 0; i < titles.size(); ++i) titles[i] = Pick(kTitles[i], language);
  return titles;
}

std::string FleetPhaseText(const std::string& phase, Language language) {
  // Comparing with a std::string compares the characters, not the pointers. "start" leads to
  // PhaseStart, in German "Start", and not to the button text Start, which is "Starten".
  for (const auto& [word, text] : kPhases)
    if (phase == word) return FleetTextFor(text, language);
  return phase;
}

}  // namespace texts
