/*
 * Supplies the caption and body of a notice in German, French or English from literals compiled
 * into the program. NoticeFor chooses by kind first and by language second, then joins in the
 * contact data or the argument where that wording has a place for it. Two smaller functions give
 * single-line texts for catalog and firmware format errors by the same language choice. Nothing
 * here keeps state or depends on an order of calls: a result follows from the arguments alone.
 */
#include "texts/Notices.h"

namespace texts {

// Builds the notice afresh on each call. `contact` is read only by the German VersionMismatch text
// and by the Abort texts, `argument` only by the German Success text; elsewhere both are ignored,
// so a caller may pass the same values for every kind. The values are joined in as they are: a
// "%1" inside them stays as typed, and an empty one leaves a gap in the sentence, not an error.
NoticeText NoticeFor(NoticeKind kind, Language lang, const ContactData& contact,
                     const std::string& argument) {
  // Without a default label, compilers such as GCC and Clang can warn about a NoticeKind that has
  // no case. Every case has to return for all languages, because a path without a return would run
  // on into the texts of the next kind.
  switch (kind) {
    // The three wordings are not translations of each other. German speaks of the 710 M online and
    // firmware 4.7.0, whereas French and English speak of the 700 series, so a change of facts has
    // to be made in each one separately.
    case NoticeKind::Welcome:
      // The same pattern holds in every case: German and French are tested, and what remains gets
      // the last return. A Language value added later would therefore show English until it has
      // its own branch.
      if (lang == Language::German)
        return {
            // The caption comes first, then the body. Both members of NoticeText are strings, so
            // swapping them would still compile. The "\n" inside German sentences are fixed line
            // breaks; rewording a sentence means setting them again, or its lines become uneven.
            std::string("VESK 710 M online Firmware-Update Assistent"),
            std::string(
                "VESK 710 M online Firmware-Update Assistent\n\nWillkommen zum Firmware-Update Assistenten "
                "für das mobile\nVESK 710 online Kartenterminal.\n\nDieses Software-Tool ermöglicht es Ihnen "
                "ein Update der im\nVESK 710 M online mit der Firmware-Version 4.7.0\nbefindlichen "
                "Konfigurationsdaten vorzunehmen.\n\nBitte treffen Sie die folgenden Vorbereitungen, um mit "
                "dem\nUpdate beginnen zu können:\n\n1. Gespeicherte Patientendaten sichern\nSichern Sie die "
                "noch nicht an das Primärsystem übertragenen\nPatientendaten! Ein Update ist mit im Gerät "
                "befindlichen\nVersichertenstammdaten nicht möglich.\n\n2. Treiberinstallation auf dem "
                "Computer\nDie Treiber für das Kartenlesegerät müssen auf diesem\nComputer installiert sein, "
                "damit das Gerät richtig\nerkannt wird.\n\nKlicken Sie auf ABBRECHEN, um den Update "
                "Assistenten zu\nbeenden.")};
      if (lang == Language::French)
        return {
            // Neighbouring literals are joined by the compiler, but "+" needs a std::string on at
            // least one side. Removing both wrappers around the halves of the body would leave two
            // bare literals, which cannot be added.
            std::string("Outil de mise à jour de lecteurs de cartes VESK"),
            std::string("Outil de mise à jour de lecteurs de cartes VESK\n\nCeci est un outil de mise à jour "
                        "firmware de terminaux mobiles e-Health de la serie VESK 700\nMerci de vérifier les "
                        "points suivants avant de continuer le processus de mise à jour:\n\n") +
                std::string("•  Activez le mode \"stationaire\" dans le terminal\n\n•  Assurez vous que les "
                            "drivers VESK 700 sont correctement installés\n\nSi toutes les conditions sont "
                            "réunies, cliquez sur [OK] pour commencer la mise à jour du firmware.\n\nSinon "
                            "vous pouvez annuler la mise à jour en sélectionnant [ANNULER].")};
      return {
          std::string("VESK smartcard terminal firmware upgrade tool"),
          std::string("VESK smartcard terminal firmware upgrade tool\n\nThis is the Talvena firmware "
                      "upgrade-tool that allows you to upgrade the firmware of an mobile e-Health terminal "
                      "of the VESK 700 series.\nPlease check the following preparations before continuing "
                      "the firmware upgrade process:\n\n") +
              std::string("•  Activate the desktop-mode in the terminal\n\n•  Ensure that the drivers for "
                          "the  VESK 700 series are properly installed\n\nIf all conditions are  fulfilled, "
                          "please click [OK] to start the firmware-upgrade process.\n\nIf you are not sure, "
                          "please abort the firmware upgrade process by clicking [CANCEL].")};
    // The body repeats the caption as its first line, as in Welcome, so a new caption has to be
    // changed in two places per language. Only the German text announces that the Admin-PIN will
    // be asked for repeatedly.
    case NoticeKind::Prepare:
      if (lang == Language::German)
        return {
            std::string("Durchführung des VESK 710 M online Updates"),
            std::string("Durchführung des VESK 710 M online Updates\n\nBitte lesen Sie die Hinweise während "
                        "des Updates\naufmerksam durch, damit es nicht zu Fehlern während des \nUpdates "
                        "kommt.\n\nSchritt 1:\nBitte verbinden Sie das Kartenlesegerät über das "
                        "zugehörige\nUSB-Kabel mit diesem Computer.\n\nSchritt 2:\nBitte wählen Sie nach dem "
                        "Klicken auf OK im folgenden\nFenster das angeschlossene Gerät aus und bestätigen "
                        "Sie\ndie Auswahl mit WEITER.\n\nHinweis:\nIm Verlauf des Updates werden Sie "
                        "wiederholt zur Eingabe\nder Admin-PIN ins Gerät aufgefordert.\nHalten Sie diese für "
                        "die Eingabe bereit, beobachten Sie\nwährend des Updates das Display des Gerätes und "
                        "befolgen\nSie die dort angezeigten Hinweise.")};
      if (lang == Language::French)
        return {std::string("Merci de preparer le terminal pour la procédure de mise à jour"),
                std::string(
                    "Merci de preparer le terminal pour la procédure de mise à jour\n\nEtape 1:\nAssurez "
                    "vous que le terminal est configuré en mode stationnaire et connectez le par cable USB à "
                    "l'ordinateur\n\nEtape 2:\nSelectionnez l'élément detecté dans la fenêtre suivante.")};
      return {
          std::string("Please prepare the terminal for the upgrade procedure"),
          std::string("Please prepare the terminal for the upgrade procedure\n\nStep 1:\nPlease make sure "
                      "that the VESK terminal is in the desktop mode and connect it with the USB-cable to "
                      "this computer.\n\nStep 2:\nPlease select the detected device in the next step.")};
    // In German and French this caption is shared with VersionMismatch and ConfigNotStarted, in
    // English with ConfigNotStarted. A caption therefore does not identify a notice; code that
    // must tell them apart needs the NoticeKind.
    case NoticeKind::ProductMismatch:
      if (lang == Language::German)
        return {std::string("Abbruch der Installation"),
                std::string("Die ausgewählte Update Datei passt nicht zum angeschlossenen Gerät!\n\nBeginnen "
                            "Sie den Updatevorgang erneut und wählen Sie die passende Update Datei aus.")};
      if (lang == Language::French)
        return {std::string("Interruption de l'installation"), std::string("ID du produit incorrect!")};
      return {std::string("Configurations-Update aborted"), std::string("Product ID does not match!")};
    // Version numbers and package names are typed into the sentences and no parameter supplies
    // them. If the supported versions change, these literals have to be edited by hand.
    case NoticeKind::VersionMismatch:
      if (lang == Language::German)
        return {
            // The web address stands in the middle of a sentence, so the blanks around it belong
            // to the neighbouring literals: one at the end of the first part, one at the start of
            // " herunterladen".
            std::string("Abbruch der Installation"),
            std::string(
                "Dieses Gerät kann nicht mit der ausgewählten Datei aktualisiert werden. Bitte prüfen Sie "
                "die Firmware-Version im Gerät. Sollte sich auf dem VESK 710 M eine ältere Version als 4.7.0 "
                "befinden, müssen Sie das Gerät zunächst mit einem separaten Firmware-Upgrade Tool "
                "aktualisieren. Das Firmware-Upgrade Tool können Sie sich auch auf unserer Internetseite ") +
                contact.supportWebAddress + std::string(" herunterladen.\n")};
      if (lang == Language::French)
        return {std::string("Interruption de l'installation"),
                std::string("La version du firmware installée sur votre terminal ne peut être mise à jour "
                            "avec ce package PPU.\n\nSi vous êtes en train de mettre à jour un terminal de "
                            "type 720M, il faut le mettre à jour d'abord avec le package "
                            "FW3.02_VESK_720_M_plus.ppu puis utiliser FW3.19_VESK_720_M_plus.ppu")};
      // The order of the two file names is part of the instruction: FW3.02 is the intermediate
      // step and FW3.19 comes after it. The French text names the same files in the same order.
      return {
          std::string("Firmware upgrade aborted"),
          std::string("Your device's current version cannot be upgraded with this PPU package.\n\nIf you are "
                      "trying to upgrade a 720M device, please remember that you must first upgrade by using "
                      "FW3.02_VESK_720_M_plus.ppu and then upgrade by using FW3.19_VESK_720_M_plus.ppu")};
    // German lists two possible causes, a missing or wrong Admin-PIN within 30 seconds and
    // remaining patient data. French and English mention the patient data only.
    case NoticeKind::ConfigNotStarted:
      if (lang == Language::German)
        return {std::string("Abbruch der Installation"),
                std::string(
                    "Das Konfigurations-Update konnte nicht gestartet werden.\n\nMögliche Ursachen:\n - Es "
                    "wurde innerhalb von 30 Sekunden keine oder\n   eine falsche Admin-PIN am Gerät "
                    "eingegeben.\n - Es befinden sich noch Patientendaten im Speicher\n   des Gerätes.\n")};
      if (lang == Language::French)
        return {std::string("Interruption de l'installation"),
                std::string("S'il reste des données patient dans le terminal, veuillez les effacer svp")};
      return {std::string("Configurations-Update aborted"),
              std::string("Some patient data could remain in the terminal, please make sure it is deleted")};
    case NoticeKind::Success:
      // The argument completes the phrase "erfolgreich mit der", so it has to be a noun phrase
      // that fits after "der" and brings no blank at its end. For example, "Version 5" gives "mit
      // der", a line break, then "Version 5 aktualisiert."
      if (lang == Language::German)
        return {std::string("Das Update des VESK 710 M online war erfolgreich!"),
                std::string("Das VESK 710 M online wurde erfolgreich mit der\n") + argument +
                    std::string(
                        " aktualisiert.\n\nNach dem Neustart des Gerätes werden Sie ggf. zum Stecken\neiner "
                        "SMC-B oder eines HBA aufgefordert sowie im weiteren\nVerlauf gebeten das Datum und "
                        "die Uhrzeit zu prüfen.\n\nEmpfehlung:\nZur abschließenden Prüfung der "
                        "aktualisierten Cross-\nZertifikate Liste gehen Sie in das Service-Menü des\nGerätes "
                        "und überprüfen Sie unter dem Menüpunkt 3 \"Status\"\ndie "
                        "Versionsangaben.\n\nWeitere Hinweise entnehmen Sie bitte der\nBedienungsanleitung "
                        "des VESK 710 M online und der Installationsanleitung zu diesem Update.")};
      if (lang == Language::French)
        return {std::string("Le firmware a été mis à jour avec succès !"),
                std::string(
                    "Félicitations !\n\nLe nouveau firmware est correctement installé sur votre terminal.")};
      return {std::string("Firmware upgrade successful"),
              std::string("Congratulations!\n\nThe new firmware is successfully installed to your device.")};
    // German gives the web address alone, at the very end of the body. French and English put the
    // phone number first and the web address after it, so both contact fields need a value for
    // these sentences to read whole.
    case NoticeKind::Abort:
      if (lang == Language::German)
        return {
            std::string("Abbruch des Firmware-Update Assistenten"),
            std::string("Die Installation des Firmware-Updates wurde abgebrochen.\nWenn Sie die Installation "
                        "nicht absichtlich abgebrochen\nhaben, kann dies folgende Ursachen haben:\n   -   Es "
                        "ist ein Verbindungsfehler aufgetreten.\nÜberprüfen Sie, ob die Verbindung zwischen "
                        "Gerät und PC\nnicht unterbrochen wurde.\nWenn Sie beim Firmware-Update "
                        "Unterstützung benötigen\nkontaktieren Sie uns. Kontaktdaten finden Sie unter\n") +
                contact.supportWebAddress};
      if (lang == Language::French)
        return {std::string("Mise à jour du firmware annulée"),
                std::string("Mise à jour du firmware annulée\n\nVeuillez contacter la hotline au ") +
                    contact.supportPhoneNumber + std::string(" pour obtenir de l'assistance") +
                    std::string(". Visitez le site Talvena ") + contact.supportWebAddress +
                    std::string(" pour télécharger les drivers VESK 700")};
      return {std::string("Firmware upgrade aborted"),
              std::string("Firmware upgrade aborted\n\nPlease contact the service hotline ") +
                  contact.supportPhoneNumber + std::string(" for assistance or visit the Talvena web site ") +
                  contact.supportWebAddress +
                  std::string(" to download the actual driver package for the VESK 700 series") +
                  std::string(".")};
  }
  // Reached only with a value outside the named kinds, such as a cast integer. The caller then
  // gets an empty caption and an empty text.
  return {};
}

// Returns one plain string without a caption, so the caller has to provide the title of whatever
// shows it. English is the fallback here too, which means the result is not empty for any language
// value.
std::string CatalogVersionText(Language lang) {
  if (lang == Language::German) return "Nicht unterstützte Katalog-Version";
  if (lang == Language::French) return "La version du catalogue est incorrecte";
  return "Bad catalog version";
}

// Chooses like CatalogVersionText, but names the firmware format as the cause. The two texts have
// to stay distinct for a user to tell the results apart.
std::string FirmwareFormatText(Language lang) {
  if (lang == Language::German) return "Unerwartetes Firmware-Format";
  if (lang == Language::French) return "Format de firmware inattendu";
  return "Unexpected firmware format";
}

}  // namespace texts
