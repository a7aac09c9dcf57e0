/*
 * Builds the caption and message text for a problem found at the start, in German, French or
 * English. StartupProblemNotice asks WordsOf for three fixed texts, then joins headline, reason
 * and advice into one string. The wording here is constant; what varies from case to case arrives
 * through the reason argument. Nothing is stored between calls, so notices can be made in any
 * order.
 */
#include "texts/StartupNotices.h"

namespace texts {
namespace {

// Points at string literals, which live as long as the program, so a Words can be copied and
// returned without anyone owning the texts.
struct Words {
  const char* caption;
  const char* headline;
  const char* advice;
};

// Chooses by problem first and by language second. German and French are tested by name and the
// last return of a case is English, so a language added to the enum would show English until it
// has its own branches here.
Words WordsOf(StartupProblem problem, Language language) {
  const bool de = language == Language::German;
  const bool fr = language == Language::French;
  switch (problem) {
    // This headline ends with a full stop, those of the other two problems with a colon: here the
    // sentence is complete without a reason, there the reason is expected on the next line. Keep
    // that when changing a text or adding a language.
    case StartupProblem::NoKeys:
      // The line breaks in the advice put both settings on lines of their own, ready to be copied
      // into the settings file; the setting names and paths are therefore the same in the three
      // languages.
      if (de)
        return {
            "Kein Paketschlüssel eingerichtet",
            "Es ist kein Paketschlüssel eingerichtet: Der Assistent wird jedes Update-Paket ablehnen.",
            "Was zu tun ist: Den Paketschlüssel und den öffentlichen Schlüssel erhalten Sie vom Support des "
            "Geräteherstellers, zusammen mit den Update-Paketen. Legen Sie beide ab (zum Beispiel unter "
            "/etc/zozi-upgrade/) und tragen Sie sie in die Einstellungsdatei "
            "~/.config/zozi-upgrade/zozi-upgrade.conf ein:\n"
            "PackageKeyFile=/etc/zozi-upgrade/package.key\n"
            "PackagePublicKeyFile=/etc/zozi-upgrade/public.pem\n"
            "Die Installationsanleitung (/usr/share/doc/zozi-upgrade/install.md) beschreibt jeden Schritt."};
      if (fr)
        return {
            "Aucune clé de paquet configurée",
            "Aucune clé de paquet n'est configurée : l'assistant refusera tout paquet de mise à jour.",
            "Que faire : la clé de paquet et la clé publique vous sont fournies par le support du fabricant "
            "du terminal, avec les paquets de mise à jour. Enregistrez-les (par exemple dans "
            "/etc/zozi-upgrade/) et indiquez-les dans le fichier de réglages "
            "~/.config/zozi-upgrade/zozi-upgrade.conf :\n"
            "PackageKeyFile=/etc/zozi-upgrade/package.key\n"
            "PackagePublicKeyFile=/etc/zozi-upgrade/public.pem\n"
            "Le guide d'installation (/usr/share/doc/zozi-upgrade/install.md) décrit chaque étape."};
      return {
          "No package key set up", "No package key is set up: the wizard will refuse every update package.",
          "What to do: the package key and the public key come from the terminal maker's support, with the "
          "update packages. Save both (for example in /etc/zozi-upgrade/) and name them in the settings file "
          "~/.config/zozi-upgrade/zozi-upgrade.conf:\n"
          "PackageKeyFile=/etc/zozi-upgrade/package.key\n"
          "PackagePublicKeyFile=/etc/zozi-upgrade/public.pem\n"
          "The installation guide (/usr/share/doc/zozi-upgrade/install.md) shows each step."};
    case StartupProblem::KeysRefused:
      if (de)
        return {"Paketschlüssel nicht verwendbar", "Der Paketschlüssel kann nicht verwendet werden:",
                "Was zu tun ist: Beheben Sie, was oben steht (ein eigener Schlüssel darf nur für Sie lesbar "
                "sein: chmod 600), und starten Sie den Assistenten erneut. Die Installationsanleitung "
                "(/usr/share/doc/zozi-upgrade/install.md) beschreibt auch einen Schlüssel für mehrere "
                "Benutzer."};
      if (fr)
        return {
            "Clé de paquet inutilisable", "La clé de paquet ne peut pas être utilisée :",
            "Que faire : corrigez ce qui est indiqué ci-dessus (une clé personnelle ne doit être lisible que "
            "par vous : chmod 600), puis relancez l'assistant. Le guide d'installation "
            "(/usr/share/doc/zozi-upgrade/install.md) décrit aussi une clé partagée par plusieurs "
            "utilisateurs."};
      return {
          "Package key not usable", "The package key cannot be used:",
          "What to do: mend what is said above (a key of your own must be readable by you alone: chmod 600) "
          "and start the wizard again. The installation guide (/usr/share/doc/zozi-upgrade/install.md) also "
          "shows a key shared by several users."};
    case StartupProblem::CannotStart:
      if (de)
        return {
            "Assistent kann nicht starten", "Der Assistent kann nicht starten:",
            "Was zu tun ist: Prüfen Sie die Einstellungsdatei ~/.config/zozi-upgrade/zozi-upgrade.conf "
            "(oder /etc/xdg/zozi-upgrade/zozi-upgrade.conf): Für angeschlossene Geräte gilt "
            "DeviceBackend=usb, für simulierte Geräte DeviceBackend=sim mit SimulationFile. Starten Sie den "
            "Assistenten danach erneut."};
      if (fr)
        return {"L'assistant ne peut pas démarrer", "L'assistant ne peut pas démarrer :",
                "Que faire : vérifiez le fichier de réglages ~/.config/zozi-upgrade/zozi-upgrade.conf (ou "
                "/etc/xdg/zozi-upgrade/zozi-upgrade.conf) : DeviceBackend=usb pour les terminaux branchés, "
                "DeviceBackend=sim avec SimulationFile pour des terminaux simulés. Relancez ensuite "
                "l'assistant."};
      return {"The wizard cannot start", "The wizard cannot start:",
              "What to do: check the settings file ~/.config/zozi-upgrade/zozi-upgrade.conf (or "
              "/etc/xdg/zozi-upgrade/zozi-upgrade.conf): DeviceBackend=usb for attached terminals, "
              "DeviceBackend=sim with SimulationFile for simulated ones. Then start the wizard again."};
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // about an enumerator left out, and this return still gives valid, empty texts to build strings
  // from.
  return {"", "", ""};
}

}  // namespace

// With the reason "package.key: permission denied" the text is the headline, that reason on the
// next line, a blank line, then the advice. With an empty reason the blank line follows the
// headline directly.
StartupNotice StartupProblemNotice(StartupProblem problem, const std::string& reason, Language language) {
  const Words words = WordsOf(problem, language);
  std::string text = words.headline;
  if (!reason.empty()) text += "\n" + reason;
  text += "\n\n";
  text += words.advice;
  return {words.caption, text};
}

}  // namespace texts
