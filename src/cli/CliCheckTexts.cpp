/*
 * Supplies the messages of a check that writes nothing to the terminal, in English, German and
 * French. A CheckText value serves as the index into one table; the language is then picked from
 * that row and the placeholders are filled from the caller's arguments. The order of the table is
 * therefore tied to the enumeration in the header, and the arguments of a call are tied to the
 * placeholders of its row. A second function returns the whole table in one language, with its
 * placeholders unfilled.
 */
#include "cli/CliCheckTexts.h"

#include <iterator>

#include "texts/Trilingual.h"

namespace {

using texts::Trilingual;

// Rows stand in the order of CheckText, beginning with Heading. A placeholder's number is the
// position of its argument, so a translation may move %1 and %2 within the sentence but must keep
// their meaning; DfuMode uses %1 twice for the same terminal. Leading blanks are part of the text.
// Rows such as "refused: %1" have none, because they are verdicts for %5 of PartLine, and their
// French forms are feminine to agree with "partie". Adjacent literals are joined with nothing
// between them, so each piece needs its own blank at the break.
const Trilingual kTexts[] = {
    {"Check of terminal %1 (%2): firmware %3, loader %4. Nothing is written to it.",
     "Prüfung von Terminal %1 (%2): Firmware %3, Loader %4. Es wird nichts darauf geschrieben.",
     "Contrôle du terminal %1 (%2) : firmware %3, chargeur %4. Rien n'y est écrit."},
    {"  part %1 of %2 (%3, %4): %5", "  Teil %1 von %2 (%3, %4): %5", "  partie %1 sur %2 (%3, %4) : %5"},
    {"would be installed", "würde installiert", "serait installée"},
    {"  Parts after the first are checked against the versions the parts before them install (a "
     "pretreatment none, a bootloader part the loader, a firmware part both), as the installation reads them "
     "back before each part.",
     "  Teile nach dem ersten werden gegen die Versionen geprüft, die die Teile davor installieren (eine "
     "Vorbehandlung keine, ein Bootloader-Teil den Loader, ein Firmware-Teil beide), wie die Installation "
     "sie "
     "vor jedem Teil zurückliest.",
     "  Les parties après la première sont contrôlées avec les versions qu'installent les parties "
     "précédentes "
     "(un prétraitement aucune, une partie chargeur le chargeur, une partie firmware les deux), comme "
     "l'installation les relit avant chaque partie."},
    {"passed over: the terminal's bootloader is among the supported ones, so the installation goes on at "
     "the firmware part",
     "übergangen: der Bootloader des Terminals ist unter den unterstützten, daher geht die Installation beim "
     "Firmware-Teil weiter",
     "sautée : le chargeur du terminal est parmi ceux pris en charge, l'installation continue donc à la "
     "partie firmware"},
    {"refused: %1", "abgelehnt: %1", "refusée : %1"},
    {"not checked: the installation would stop before it", "nicht geprüft: die Installation hielte davor an",
     "non contrôlée : l'installation s'arrêterait avant elle"},
    {"  backup: can be made (the terminal can upload its firmware)",
     "  Sicherung: möglich (das Terminal kann seine Firmware hochladen)",
     "  sauvegarde : possible (le terminal peut envoyer son firmware)"},
    {"  backup: cannot be made (the terminal cannot upload its firmware)",
     "  Sicherung: nicht möglich (das Terminal kann seine Firmware nicht hochladen)",
     "  sauvegarde : impossible (le terminal ne peut pas envoyer son firmware)"},
    {"  backup: not known (the terminal does not say whether it can upload its firmware)",
     "  Sicherung: unbekannt (das Terminal sagt nicht, ob es seine Firmware hochladen kann)",
     "  sauvegarde : inconnue (le terminal ne dit pas s'il peut envoyer son firmware)"},
    {"  would start: every part above that is not passed over would be installed (exit code 0)",
     "  würde starten: jeder nicht übergangene Teil oben würde installiert (Rückgabewert 0)",
     "  démarrerait : chaque partie ci-dessus non sautée serait installée (code de sortie 0)"},
    {"  would not go through: the installation would end with exit code %1 (%2): %3",
     "  würde nicht durchlaufen: die Installation endete mit Rückgabewert %1 (%2): %3",
     "  n'irait pas au bout : l'installation se terminerait par le code %1 (%2) : %3"},
    {"Check: %1 of %2 terminal(s) would be installed; exit code %3",
     "Prüfung: %1 von %2 Terminal(s) würden installiert; Rückgabewert %3",
     "Contrôle : %1 terminal(aux) sur %2 serai(en)t installé(s) ; code de sortie %3"},
    {"terminal %1 is not attached", "Terminal %1 ist nicht angeschlossen",
     "le terminal %1 n'est pas branché"},
    {"terminal %1 runs its DFU loader, which tells no versions to check against; zozi-upgrade --cli "
     "--reset-terminal %1 returns it to run-time mode",
     "Terminal %1 läuft in seinem DFU-Loader, der keine Versionen zum Prüfen nennt; zozi-upgrade --cli "
     "--reset-terminal %1 bringt es in den Betriebsmodus zurück",
     "le terminal %1 est dans son chargeur DFU, qui ne donne aucune version à contrôler ; zozi-upgrade --cli "
     "--reset-terminal %1 le remet en mode normal"},
    {"the terminal's versions cannot be read", "die Versionen des Terminals lassen sich nicht lesen",
     "les versions du terminal ne peuvent pas être lues"},
    {"the terminal cannot upload its firmware, so the backup asked for cannot be made; --no-backup-ok "
     "installs without one",
     "das Terminal kann seine Firmware nicht hochladen, die verlangte Sicherung ist also nicht möglich; "
     "--no-backup-ok installiert ohne",
     "le terminal ne peut pas envoyer son firmware, la sauvegarde demandée est donc impossible ; "
     "--no-backup-ok installe sans"},
    {"backup file %1 exists already; choose another name, or give --replace-backup",
     "die Sicherungsdatei %1 gibt es schon; wählen Sie einen anderen Namen oder geben Sie --replace-backup "
     "an",
     "le fichier de sauvegarde %1 existe déjà ; choisissez un autre nom ou donnez --replace-backup"},
    {"backup file %1: %2", "Sicherungsdatei %1: %2", "fichier de sauvegarde %1 : %2"},
    {"no terminal in run-time mode is attached", "kein Terminal im Betriebsmodus ist angeschlossen",
     "aucun terminal en mode normal n'est branché"},
    {"Package %1: accepted (signature and catalog read), %2 part(s).",
     "Paket %1: angenommen (Signatur und Katalog gelesen), %2 Teil(e).",
     "Paquet %1 : accepté (signature et catalogue lus), %2 partie(s)."},
};
// Count stands last in the enumeration and so equals the number of values before it; a row without
// a value, or a value without a row, stops the build. Only the totals are compared: two swapped
// rows still compile and show the wrong message.
static_assert(std::size(kTexts) == static_cast<size_t>(CheckText::Count));

}  // namespace

// `text` must be a value below Count, since the index is not checked. The arguments follow the
// order noted beside each value in the header: for BackupUnusable the file comes first, then the
// reason, giving "backup file a.bin: reason" in English.
std::string CheckTextFor(CheckText text, texts::Language language,
                         const std::vector<std::string>& arguments) {
  return texts::FillPlaceholders(texts::Pick(kTexts[static_cast<size_t>(text)], language), arguments);
}

// Keeps the order of the table, so the element at index i belongs to the CheckText with value i.
// Placeholders such as %1 remain in the strings, and the returned vector owns its copies.
std::vector<std::string> CheckOwnTexts(texts::Language language) {
  std::vector<std::string> all;
  for (const Trilingual& t : kTexts) all.emplace_back(texts::Pick(t, language));
  return all;
}
