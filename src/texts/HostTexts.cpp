/*
 * Keeps the host's own messages in one table of English, German and French texts and builds the
 * finished sentence for a key, a language and up to three arguments. HostTextFor walks the table
 * to the row with the key, lets Pick choose the language and FillPlaceholders put in the
 * arguments. TerminalBusyText sits on top of it and chooses among three keys by what is known of
 * the process holding the terminal. LanguageFromOffset stands apart: it turns a string offset back
 * into a Language. The table is built once, on first use, and is not changed afterwards.
 */
#include "texts/HostTexts.h"

#include "texts/Trilingual.h"

namespace texts {

// Gives the whole table, so that a caller can also go through the entries. The table is a local
// static: it is built during the first call, and C++ makes other threads that arrive meanwhile
// wait until it is complete. It is therefore ready even when another file's static initialisation
// asks for a text.
const std::vector<HostTextEntry>& HostTextEntries() {
  // Each row holds the key, then English, German and French in the order of HostTextEntry's
  // fields; two languages swapped would still compile. The texts of a row must use the same
  // placeholders with the same meaning, since one argument list serves all three. Long texts are
  // adjacent literals that the compiler joins without adding anything, so the space between two
  // words has to stand inside one of the quotes. A missing comma between two languages would join
  // them into one text and leave the last pointer null.
  static const std::vector<HostTextEntry> kEntries = {
      {HostText::UnknownTerminalError, "The terminal reported an unknown error (status %1).",
       "Das Gerät hat einen unbekannten Fehler gemeldet (Status %1).",
       "L'appareil a signalé une erreur inconnue (état %1)."},
      {HostText::UnknownTerminalErrorNoStatus, "The terminal reported an unknown error.",
       "Das Gerät hat einen unbekannten Fehler gemeldet.", "L'appareil a signalé une erreur inconnue."},
      {HostText::ResetMenuEntry, "Return terminal %1 to run-time mode",
       "Gerät %1 in den Laufzeitbetrieb zurückversetzen", "Remettre l'appareil %1 en mode exécution"},
      {HostText::ResetBack, "Terminal %1 is back in run-time mode.",
       "Das Gerät %1 ist wieder im Laufzeitbetrieb.", "L'appareil %1 est de nouveau en mode exécution."},
      {HostText::ResetAlreadyRuntime, "Terminal %1 is in run-time mode already: nothing to do.",
       "Das Gerät %1 ist bereits im Laufzeitbetrieb: nichts zu tun.",
       "L'appareil %1 est déjà en mode exécution : rien à faire."},
      {HostText::ResetNotFound, "Terminal %1 is not attached.", "Das Gerät %1 ist nicht angeschlossen.",
       "L'appareil %1 n'est pas connecté."},
      {HostText::ResetNoAccess, "Terminal %1 cannot be opened: another program uses it, or access is denied.",
       "Das Gerät %1 kann nicht geöffnet werden: ein anderes Programm verwendet es, oder der Zugriff wird "
       "verweigert.",
       "L'appareil %1 ne peut pas être ouvert : un autre programme l'utilise, ou l'accès est refusé."},
      {HostText::ResetStaysInDfuMode,
       "Terminal %1 stays in DFU mode: its firmware does not start.\nInstall an update package on it to "
       "return it to run-time mode.",
       "Das Gerät %1 bleibt im DFU-Betrieb: seine Firmware startet nicht.\nInstallieren Sie ein "
       "Update-Paket, um es in den Laufzeitbetrieb zurückzuversetzen.",
       "L'appareil %1 reste en mode DFU : son firmware ne démarre pas.\nInstallez un paquet de mise à jour "
       "pour le remettre en mode exécution."},
      {HostText::ResetNotBack,
       "Terminal %1 did not come back after the reset.\nUnplug it and plug it in again.",
       "Das Gerät %1 ist nach dem Zurücksetzen nicht zurückgekehrt.\nTrennen Sie es vom Computer und "
       "schließen Sie es wieder an.",
       "L'appareil %1 n'est pas revenu après la réinitialisation.\nDébranchez-le et rebranchez-le."},
      {HostText::ResetInstallRunning, "An installation is running: terminal %1 is left as it is.",
       "Eine Installation läuft: das Gerät %1 bleibt unverändert.",
       "Une installation est en cours : l'appareil %1 reste inchangé."},
      {HostText::ResetNotSupported, "This device backend cannot return terminal %1 to run-time mode.",
       "Dieses Geräte-Backend kann das Gerät %1 nicht in den Laufzeitbetrieb zurückversetzen.",
       "Ce backend ne peut pas remettre l'appareil %1 en mode exécution."},
      {HostText::TerminalBusy, "The terminal %1 is being updated by another program (process %2).",
       "Das Gerät %1 wird gerade von einem anderen Programm aktualisiert (Prozess %2).",
       "L'appareil %1 est en cours de mise à jour par un autre programme (processus %2)."},
      {HostText::TerminalBusyOfUser,
       "The terminal %1 is being updated by another program (process %2 of user %3).",
       "Das Gerät %1 wird gerade von einem anderen Programm aktualisiert (Prozess %2 des Benutzers %3).",
       "L'appareil %1 est en cours de mise à jour par un autre programme (processus %2 de l'utilisateur "
       "%3)."},
      {HostText::TerminalBusyUnseen,
       "The terminal %1 is being updated by another program (of a user whose processes cannot be seen).",
       "Das Gerät %1 wird gerade von einem anderen Programm aktualisiert (eines Benutzers, dessen Prozesse "
       "nicht sichtbar sind).",
       "L'appareil %1 est en cours de mise à jour par un autre programme (d'un utilisateur dont les "
       "processus ne sont pas visibles)."},
      {HostText::MaySleep,
       "The computer may go to sleep during the installation (%1): keep it awake until the installation "
       "has ended.",
       "Der Computer kann während der Installation in den Ruhezustand wechseln (%1): halten Sie ihn wach, "
       "bis die Installation beendet ist.",
       "L'ordinateur peut se mettre en veille pendant l'installation (%1) : gardez-le éveillé jusqu'à la fin "
       "de l'installation."},
      {HostText::ClosesAfterPart,
       "A part is being written to the terminal. Stopping now could leave the terminal unusable: the window "
       "closes once this part has ended, and no further part is installed.",
       "Ein Teil wird gerade auf das Gerät geschrieben. Ein Abbruch jetzt könnte das Gerät unbrauchbar "
       "machen: das Fenster schließt sich, sobald dieser Teil beendet ist, und kein weiterer Teil wird "
       "installiert.",
       "Une partie est en cours d'écriture sur l'appareil. L'arrêter maintenant pourrait rendre l'appareil "
       "inutilisable : la fenêtre se fermera dès que cette partie sera terminée, et aucune autre partie ne "
       "sera installée."},
      {HostText::StoppingUntouched,
       "Stopping: nothing was written to the terminal. It is being returned to run-time mode; the window "
       "closes once it is back.",
       "Abbruch: Auf das Gerät wurde nichts geschrieben. Es wird in den Laufzeitbetrieb zurückversetzt; das "
       "Fenster schließt sich, sobald es wieder bereit ist.",
       "Arrêt : rien n'a été écrit sur l'appareil. Il est remis en mode exécution ; la fenêtre se ferme dès "
       "qu'il est de nouveau prêt."},
      {HostText::NoTerminalFound,
       "No terminal found. Check that the terminal is connected by USB, switched on and in its stationary "
       "mode. Terminals appear here as soon as they are plugged in.",
       "Kein Gerät gefunden. Prüfen Sie, ob das Gerät per USB angeschlossen, eingeschaltet und im "
       "stationären Betrieb ist. Geräte erscheinen hier, sobald sie angeschlossen werden.",
       "Aucun appareil trouvé. Vérifiez que l'appareil est connecté par USB, allumé et en mode "
       "stationnaire. Les appareils apparaissent ici dès qu'ils sont branchés."},
      {HostText::BackupUsedByThisAttempt,
       "%1 already holds the backup taken before an earlier part of this installation.\nChoose another "
       "file for this part's backup.",
       "%1 enthält bereits die Sicherung, die vor einem früheren Teil dieser Installation angelegt wurde.\n"
       "Wählen Sie für die Sicherung dieses Teils eine andere Datei.",
       "%1 contient déjà la sauvegarde faite avant une partie précédente de cette installation.\nChoisissez "
       "un autre fichier pour la sauvegarde de cette partie."},
      {HostText::BackupReplaceQuestion,
       "%1 exists already. It may hold the backup of an earlier installation, the only way back to that "
       "firmware.\nReplace it with the backup of this terminal?",
       "%1 ist bereits vorhanden. Die Datei kann die Sicherung einer früheren Installation enthalten, den "
       "einzigen Weg zurück zu jener Firmware.\nSoll sie durch die Sicherung dieses Geräts ersetzt werden?",
       "%1 existe déjà. Ce fichier peut contenir la sauvegarde d'une installation précédente, le seul moyen "
       "de revenir à ce firmware.\nLe remplacer par la sauvegarde de cet appareil ?"},
      {HostText::TerminalNoRights,
       "No access: the system does not let you open this terminal. Either the udev rule for the terminals "
       "is missing (install it as docs/real-terminals.md says, then plug the terminal in again), or you are "
       "not the user at this computer's seat (log in at the computer itself).",
       "Kein Zugriff: Das System lässt Sie dieses Gerät nicht öffnen. Entweder fehlt die udev-Regel für die "
       "Geräte (installieren Sie sie, wie docs/real-terminals.md beschreibt, und schließen Sie das Gerät "
       "danach neu an), oder Sie sind nicht der Benutzer am Platz dieses Computers (melden Sie sich am "
       "Computer selbst an).",
       "Pas d'accès : le système ne vous laisse pas ouvrir cet appareil. Soit la règle udev des appareils "
       "manque (installez-la comme l'explique docs/real-terminals.md, puis rebranchez l'appareil), soit "
       "vous n'êtes pas l'utilisateur assis devant cet ordinateur (connectez-vous sur l'ordinateur même)."},
      {HostText::TerminalUnopenable,
       "Cannot be opened: another program or driver holds this terminal. Close that program, or unplug the "
       "terminal and plug it in again.",
       "Kann nicht geöffnet werden: Ein anderes Programm oder ein Treiber belegt dieses Gerät. Beenden Sie "
       "das Programm, oder trennen Sie das Gerät und schließen Sie es wieder an.",
       "Ne peut pas être ouvert : un autre programme ou un pilote occupe cet appareil. Fermez ce programme, "
       "ou débranchez l'appareil et rebranchez-le."},
      {HostText::SupportReportMenuEntry, "Save support report…", "Support-Bericht speichern…",
       "Enregistrer le rapport d'assistance…"},
      {HostText::SupportReportSaved,
       "The support report was saved as %1. It holds no key; send it to the maker's support.",
       "Der Support-Bericht wurde als %1 gespeichert. Er enthält keinen Schlüssel; senden Sie ihn an den "
       "Support des Herstellers.",
       "Le rapport d'assistance a été enregistré sous %1. Il ne contient aucune clé ; envoyez-le au "
       "support du fabricant."},
      {HostText::SupportReportFailed, "The support report could not be saved: %1",
       "Der Support-Bericht konnte nicht gespeichert werden: %1",
       "Le rapport d'assistance n'a pas pu être enregistré : %1"},
      {HostText::SupportReportChoice,
       "The installation attempt the report is about (its log comes first; the logs of the other recent "
       "attempts follow):",
       "Der Installationsversuch, um den es im Bericht geht (sein Protokoll steht zuerst; die Protokolle der "
       "anderen letzten Versuche folgen):",
       "La tentative d'installation dont traite le rapport (son journal vient en premier ; les journaux des "
       "autres tentatives récentes suivent) :"},
      {HostText::SupportReportNoAttempt, "No installation attempt recorded yet",
       "Noch kein Installationsversuch aufgezeichnet", "Aucune tentative d'installation enregistrée"},
      {HostText::SupportReportSave, "Save…", "Speichern…", "Enregistrer…"},
      {HostText::CauseTerminalLeftBus,
       "The terminal was unplugged or left the USB bus during the installation.",
       "Das Gerät wurde während der Installation vom Computer getrennt oder hat den USB-Bus verlassen.",
       "L'appareil a été débranché ou a quitté le bus USB pendant l'installation."},
      {HostText::CauseBackupDiskFull, "No space is left on the disk of the backup file %1.",
       "Auf dem Datenträger der Sicherungsdatei %1 ist kein Speicherplatz mehr frei.",
       "Il n'y a plus d'espace libre sur le disque du fichier de sauvegarde %1."},
      {HostText::HistoryUnwritable,
       "The installation history %1 cannot be written (%2), so this installation would not be recorded. "
       "Free disk space or make the history writable; --no-history-ok installs without a record.",
       "Der Installationsverlauf %1 kann nicht geschrieben werden (%2), diese Installation würde nicht "
       "aufgezeichnet. Schaffen Sie Speicherplatz oder machen Sie den Verlauf beschreibbar; --no-history-ok "
       "installiert ohne Aufzeichnung.",
       "L'historique des installations %1 ne peut pas être écrit (%2) : cette installation ne serait pas "
       "enregistrée. Libérez de l'espace disque ou rendez l'historique accessible en écriture ; "
       "--no-history-ok installe sans enregistrement."},
      {HostText::HistoryUnwritableQuestion,
       "The installation history %1 cannot be written (%2), so this installation would not be recorded. "
       "Install all the same?",
       "Der Installationsverlauf %1 kann nicht geschrieben werden (%2), diese Installation würde nicht "
       "aufgezeichnet. Trotzdem installieren?",
       "L'historique des installations %1 ne peut pas être écrit (%2) : cette installation ne serait pas "
       "enregistrée. Installer quand même ?"},
  };
  // A reference to the one table, not a copy. The texts it points to are string literals, which
  // live for the whole run.
  return kEntries;
}

// The row is found by its key, not by its position, unlike in the history's tables. An argument
// left out is passed on as an empty string, so the caller has to know how many placeholders the
// text has: HistoryUnwritable takes two, the history and the reason, ResetBack only the terminal,
// and ClosesAfterPart none. A text with %4 would need a further parameter here.
std::string HostTextFor(HostText key, Language language, const std::string& argument,
                        const std::string& second, const std::string& third) {
  // The first match ends the search, so a second row with the same key would never be shown. For
  // TerminalBusy, the twelfth row, eleven rows are passed over first.
  for (const HostTextEntry& e : HostTextEntries()) {
    if (e.key != key) continue;
    // One pass, so that an argument containing "%2" stays as it is.
    return FillPlaceholders(Pick({e.english, e.german, e.french}, language), {argument, second, third});
  }
  // Reached only when the key has no row. HostText has no Count to check the table against at
  // compile time, so a value added to the enum without a row still builds and yields an empty text
  // here: add both together.
  return {};
}

// Chooses the wording by how much is known of the other process: nothing, its number, or its
// number and user. For id "T1", pid 4711 and user "anna" the English text is "The terminal T1 is
// being updated by another program (process 4711 of user anna)."; without the user it ends in
// "(process 4711)."
std::string TerminalBusyText(Language language, const std::string& id, int pid, const std::string& user) {
  // This test has to come first: without a usable process number the text names no process, and a
  // user given along with it is dropped. Negative numbers are treated like 0, so "process -1" is
  // not shown.
  if (pid <= 0) return HostTextFor(HostText::TerminalBusyUnseen, language, id);
  // The number is known but not its owner, which is also the case when the caller leaves out the
  // user. The longer text would have no name to put after "of user".
  if (user.empty()) return HostTextFor(HostText::TerminalBusy, language, id, std::to_string(pid));
  // The order of the arguments is fixed by the placeholders: %1 the terminal, %2 the process, %3
  // the user. This is the one text in the table that uses %3.
  return HostTextFor(HostText::TerminalBusyOfUser, language, id, std::to_string(pid), user);
}

// The reverse of StringOffset in Language.cpp. The two must keep the same numbers: changing 98 or
// 196 in one alone would make German or French come back as English.
Language LanguageFromOffset(int offset) {
  // Only exact offsets count: 98 gives German and 196 French, while 0 and every other number, such
  // as 97 or 294, gives English. A wrong offset is therefore not reported.
  return offset == 98 ? Language::German : offset == 196 ? Language::French : Language::English;
}

}  // namespace texts
