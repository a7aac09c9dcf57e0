#include "cli/CliExitCodes.h"

#include <cstdio>

#include "texts/TextWrap.h"

const std::vector<CliExitCodeMeaning>& CliExitCodes() {
  static const std::vector<CliExitCodeMeaning> table = {
      {kCliSuccess,
       {"installed and verified (--list: terminals listed; --reset-terminal: returned to run-time mode)",
        "installiert und geprüft (--list: Terminals aufgelistet; --reset-terminal: im Betriebsmodus)",
        "installé et vérifié (--list : terminaux listés ; --reset-terminal : revenu en mode normal)"}},
      {kCliFailed,
       {"the installation failed: the terminal reported an error or the versions differ "
        "(--reset-terminal: the terminal did not return)",
        "die Installation ist fehlgeschlagen: das Terminal meldete einen Fehler oder die Versionen weichen "
        "ab "
        "(--reset-terminal: das Terminal kam nicht zurück)",
        "l'installation a échoué : le terminal a signalé une erreur ou les versions diffèrent "
        "(--reset-terminal : le terminal n'est pas revenu)"}},
      {kCliUsage,
       {"usage error: unknown option, missing value, --cli without --device or --package",
        "Aufruffehler: unbekannte Option, fehlender Wert, --cli ohne --device oder --package",
        "erreur d'appel : option inconnue, valeur manquante, --cli sans --device ou --package"}},
      {kCliNotStarted,
       {"not started: the start checks or the terminal refused the installation (also a firmware or loader "
        "version the package does not name)",
        "nicht gestartet: die Startprüfungen oder das Terminal lehnten die Installation ab (auch eine "
        "Firmware- "
        "oder Loader-Version, die das Paket nicht nennt)",
        "non démarrée : les contrôles de départ ou le terminal ont refusé l'installation (aussi une version "
        "de "
        "firmware ou de chargeur que le paquet ne nomme pas)"}},
      {kCliUnverified,
       {"installed, but the versions could not be read back to verify it",
        "installiert, aber die Versionen ließen sich zur Prüfung nicht zurücklesen",
        "installé, mais les versions n'ont pas pu être relues pour le vérifier"}},
      {kCliPackageRefused,
       {"package refused: damaged, wrongly signed, renamed, a download file, or built for another model",
        "Paket abgelehnt: beschädigt, falsch signiert, umbenannt, eine Download-Datei oder für ein anderes "
        "Modell gebaut",
        "paquet refusé : endommagé, mal signé, renommé, un fichier de téléchargement ou fait pour un autre "
        "modèle"}},
      {kCliNoFile,
       {"the package file is missing or cannot be read", "die Paketdatei fehlt oder ist nicht lesbar",
        "le fichier du paquet manque ou ne peut pas être lu"}},
      {kCliNoTerminal,
       {"no terminal with that ID is attached (--list: no terminal at all)",
        "kein Terminal mit dieser Kennung ist angeschlossen (--list: gar keines)",
        "aucun terminal avec cet identifiant n'est branché (--list : aucun terminal)"}},
      {kCliSetup,
       {"settings, keys or device backend cannot be used",
        "Einstellungen, Schlüssel oder Geräteanbindung sind nicht verwendbar",
        "les réglages, les clés ou l'accès aux appareils sont inutilisables"}},
      {kCliTimedOut,
       {"the terminal stopped answering; the run gave up after its time limit",
        "das Terminal antwortete nicht mehr; der Lauf gab nach seiner Frist auf",
        "le terminal ne répondait plus ; l'exécution a abandonné après son délai"}},
      {kCliTerminalBusy,
       {"another program is updating the terminal (it holds the terminal's lock)",
        "ein anderes Programm aktualisiert das Terminal (es hält dessen Sperre)",
        "un autre programme met à jour le terminal (il en détient le verrou)"}},
      {kCliInterrupted,
       {"interrupted (Ctrl-C, SIGTERM, SIGHUP); during a transfer only after the part ended",
        "unterbrochen (Strg-C, SIGTERM, SIGHUP); während einer Übertragung erst nach dem Ende des Teils",
        "interrompu (Ctrl-C, SIGTERM, SIGHUP) ; pendant un transfert seulement après la fin de la partie"}},
  };
  return table;
}

std::string CliExitCodeTable(texts::Language language) {
  static const texts::Trilingual heading = {"Exit codes (--cli, --reset-terminal, --list, --history):",
                                            "Rückgabewerte (--cli, --reset-terminal, --list, --history):",
                                            "Codes de sortie (--cli, --reset-terminal, --list, --history) :"};
  std::string text = std::string(texts::Pick(heading, language)) + "\n";
  for (const CliExitCodeMeaning& entry : CliExitCodes()) {
    char code[16];
    std::snprintf(code, sizeof code, "  %3d  ", entry.code);
    text += code + texts::WrapWords(texts::Pick(entry.meaning, language), 7, 7);
  }
  return text;
}
