/*
 * Turns the status of a refused package into an explanation for the user. PackageRefusalDetails
 * looks up the reason in three languages, picks one, and puts advice on renaming in front when the
 * catalog could not be read and the file name carries a copy number such as " (1)".
 * OriginalDownloadName works out the name without that number. PackageCheckDetails covers the
 * checks made after reading and works independently of the others. All of them compute their
 * result from the arguments and share no state.
 */
#include "texts/PackageRefusal.h"

#include <cctype>

#include "texts/Trilingual.h"

namespace texts {
namespace {

// Gives all three languages at once, in the order English, German, French, and leaves the choice
// to Pick. Keep that order in new entries: the members are plain texts, so a mix-up compiles and
// shows the wrong language. There is no default label, so a compiler can report a status that has
// no case.
Trilingual ReasonOf(PpuLoadStatus status) {
  switch (status) {
    // Accepted is not a refusal. Its case is there to keep the switch complete, and it ends in the
    // general sentence below the switch.
    case PpuLoadStatus::Accepted: break;
    case PpuLoadStatus::NoPath:
      return {"No package file was chosen.", "Es wurde keine Paketdatei ausgewählt.",
              "Aucun fichier de paquet n'a été choisi."};
    case PpuLoadStatus::NoFileName:
      return {"The path names a folder, not a package file.",
              "Der Pfad nennt einen Ordner, keine Paketdatei.",
              "Le chemin désigne un dossier, pas un fichier de paquet."};
    // PackageKeyFile and PackagePublicKeyFile are names of settings, so they stay the same in all
    // three languages and have to match the settings exactly.
    case PpuLoadStatus::NoKeys:
      return {
          "No package key and public key are set up, so no package can be checked. Set "
          "PackageKeyFile and PackagePublicKeyFile in the settings (see the installation guide).",
          "Es sind kein Paketschlüssel und kein öffentlicher Schlüssel eingerichtet, daher kann kein "
          "Paket geprüft werden. Tragen Sie PackageKeyFile und PackagePublicKeyFile in die "
          "Einstellungen ein (siehe Installationsanleitung).",
          "Aucune clé de paquet ni clé publique n'est configurée : aucun paquet ne peut être vérifié. "
          "Indiquez PackageKeyFile et PackagePublicKeyFile dans les réglages (voir le guide "
          "d'installation)."};
    case PpuLoadStatus::CannotOpen:
      return {"The file does not exist, cannot be read, or is not a regular file.",
              "Die Datei existiert nicht, kann nicht gelesen werden oder ist keine gewöhnliche Datei.",
              "Le fichier n'existe pas, ne peut pas être lu ou n'est pas un fichier ordinaire."};
    case PpuLoadStatus::TooShort:
      return {
          "The file is too short to be an update package: it is empty or was cut off. Download it "
          "again.",
          "Die Datei ist zu kurz für ein Update-Paket: Sie ist leer oder wurde abgeschnitten. Laden Sie "
          "sie erneut herunter.",
          "Le fichier est trop court pour être un paquet de mise à jour : il est vide ou tronqué. "
          "Téléchargez-le à nouveau."};
    // Separate from a damaged package because the remedy differs: another download would not help
    // here, the user has to choose the whole .ppu package.
    case PpuLoadStatus::DownloadFile:
      return {
          "This is a download file (one part of a package), not an update package. Choose the .ppu "
          "package the part came in.",
          "Dies ist eine Download-Datei (ein Teil eines Pakets), kein Update-Paket. Wählen Sie das "
          ".ppu-Paket, aus dem der Teil stammt.",
          "Ceci est un fichier de téléchargement (une partie d'un paquet), pas un paquet de mise à jour. "
          "Choisissez le paquet .ppu dont provient cette partie."};
    case PpuLoadStatus::BadSignature:
      // One status stands for several causes, so the text names a changed file, a damaged file and
      // a different signing key together instead of claiming one of them.
      return {
          "The signature does not match: the file was changed or damaged (for example during the "
          "download), or it was signed with another key. Download the package again from its source.",
          "Die Signatur passt nicht: Die Datei wurde verändert oder beschädigt (zum Beispiel beim "
          "Herunterladen) oder mit einem anderen Schlüssel signiert. Laden Sie das Paket erneut von "
          "seiner Quelle herunter.",
          "La signature ne correspond pas : le fichier a été modifié ou endommagé (par exemple lors du "
          "téléchargement), ou signé avec une autre clé. Téléchargez à nouveau le paquet depuis sa "
          "source."};
    case PpuLoadStatus::BadPublicKey:
      return {"The public key in the settings (PackagePublicKeyFile) cannot be used.",
              "Der öffentliche Schlüssel der Einstellungen (PackagePublicKeyFile) ist nicht verwendbar.",
              "La clé publique des réglages (PackagePublicKeyFile) n'est pas utilisable."};
    case PpuLoadStatus::MemberUnreadable:
      return {"A part of the package is missing or damaged.",
              "Ein Teil des Pakets fehlt oder ist beschädigt.",
              "Une partie du paquet manque ou est endommagée."};
    case PpuLoadStatus::NoMemory:
      return {"There is not enough memory to read the package.",
              "Der Arbeitsspeicher reicht nicht, um das Paket zu lesen.",
              "La mémoire ne suffit pas pour lire le paquet."};
    // The window gives one reason for the three: the package tool tells them apart.
    case PpuLoadStatus::CatalogNotDecrypted:
    case PpuLoadStatus::CatalogWrongName:
    case PpuLoadStatus::CatalogNotJson:
      // The text blames the file name or the package key, which is why PackageRefusalDetails adds
      // its renaming advice for these same three statuses. A status added to this group has to be
      // added to the condition there as well.
      return {
          "The package cannot be decrypted: its file name was changed after it was built, or it was "
          "made for another package key. A package must keep its original file name.",
          "Das Paket lässt sich nicht entschlüsseln: Sein Dateiname wurde nach der Erstellung geändert, "
          "oder es wurde für einen anderen Paketschlüssel erstellt. Ein Paket muss seinen "
          "ursprünglichen Dateinamen behalten.",
          "Le paquet ne peut pas être déchiffré : son nom de fichier a été changé après sa création, ou "
          "il a été créé pour une autre clé de paquet. Un paquet doit garder son nom de fichier "
          "d'origine."};
    case PpuLoadStatus::MemberNotInCatalog:
      return {"The package's table of contents does not list all its parts: the package was built wrongly.",
              "Das Inhaltsverzeichnis des Pakets nennt nicht alle seine Teile: Das Paket wurde fehlerhaft "
              "erstellt.",
              "La table des matières du paquet ne nomme pas toutes ses parties : le paquet a été mal créé."};
    case PpuLoadStatus::NoFirmware:
      return {"The package's table of contents names no firmware part: the package was built wrongly.",
              "Das Inhaltsverzeichnis des Pakets nennt keinen Firmware-Teil: Das Paket wurde fehlerhaft "
              "erstellt.",
              "La table des matières du paquet ne nomme aucune partie firmware : le paquet a été mal créé."};
    case PpuLoadStatus::CryptoFailure:
      return {"The cryptographic library failed while checking the package.",
              "Die Kryptografie-Bibliothek ist bei der Prüfung des Pakets fehlgeschlagen.",
              "La bibliothèque cryptographique a échoué lors de la vérification du paquet."};
  }
  // General sentence for Accepted and for values outside the enum, so the box's details are not
  // left empty.
  return {"The package was refused.", "Das Paket wurde abgelehnt.", "Le paquet a été refusé."};
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, and bytes of UTF-8 names such as "ü" are negative where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Works backwards from the extension. In "name (1).ppu" the dot is at 8 and ")" at 7; `open` moves
// from 7 to 6, the first digit, and "(" is at 5. `stem` starts at 5 and drops to 4 for the blank,
// which leaves "name" plus ".ppu". Only the last number is removed: "name (1) (2).ppu" gives "name
// (1).ppu".
std::string OriginalDownloadName(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  // The comparison ignores case, but the extension is later copied from the name itself, so ".PPU"
  // keeps its capitals.
  if (dot == std::string::npos || Lower(fileName.substr(dot)) != ".ppu") return {};
  // "(digits)" right before the extension, maybe after one blank.
  if (dot < 3 || fileName[dot - 1] != ')') return {};
  // Starts on the ")" and ends on the first digit of the number, or stays on the ")" if there is
  // none.
  size_t open = dot - 1;
  while (open > 0 && std::isdigit(static_cast<unsigned char>(fileName[open - 1]))) --open;
  // Refuses "name().ppu", which has no digits, and "12).ppu", where the digits reach the start of
  // the name. The test for 0 has to come before the access to open - 1, which would otherwise wrap
  // around.
  if (open == dot - 1 || open == 0 || fileName[open - 1] != '(') return {};
  size_t stem = open - 1;
  // Takes away one blank at most; a second one would stay in the name.
  if (stem > 0 && fileName[stem - 1] == ' ') --stem;
  // "(1).ppu" and " (1).ppu" have nothing in front of the number, so there is no name to suggest.
  if (stem == 0) return {};
  return fileName.substr(0, stem) + fileName.substr(dot);
}

// Both conditions are needed for the renaming advice: a catalog status, since the name matters
// there, and a recognised copy number. In any other case the plain reason is returned, for example
// for a bad signature on "name (1).ppu".
std::string PackageRefusalDetails(PpuLoadStatus status, const std::string& fileName, Language language) {
  std::string details = Pick(ReasonOf(status), language);
  const std::string original = OriginalDownloadName(fileName);
  const bool catalogUnreadable = status == PpuLoadStatus::CatalogNotDecrypted ||
                                 status == PpuLoadStatus::CatalogWrongName ||
                                 status == PpuLoadStatus::CatalogNotJson;
  if (!catalogUnreadable || original.empty()) return details;
  const Trilingual renamed = {
      "The name \"%1\" looks like a second download of the same file. Rename it to \"%2\" and choose it "
      "again.",
      "Der Name \"%1\" sieht nach einem zweiten Download derselben Datei aus. Benennen Sie sie in \"%2\" "
      "um und wählen Sie sie erneut.",
      "Le nom « %1 » ressemble à un second téléchargement du même fichier. Renommez-le en « %2 » et "
      "choisissez-le à nouveau."};
  // The advice comes first, then a blank line, then the reason. "%1" is the present name and "%2"
  // the suggested one. FillPlaceholders does not search inserted text again, so a file name that
  // itself contains "%2" appears unchanged.
  return FillPlaceholders(Pick(renamed, language), {fileName, original}) + "\n\n" + details;
}

// Unlike ReasonOf, this has no general sentence: a value outside the enum gives an empty text.
std::string PackageCheckDetails(PackageCheck check, Language language) {
  switch (check) {
    case PackageCheck::NoParts:
      return Pick({"The package holds no part to install.", "Das Paket enthält keinen Teil zum Installieren.",
                   "Le paquet ne contient aucune partie à installer."},
                  language);
    case PackageCheck::FirstPartUnreadable:
      return Pick({"The versions of the package's first part cannot be read: its header or its DFU suffix "
                   "is damaged.",
                   "Die Versionen des ersten Paketteils lassen sich nicht lesen: Sein Kopf oder sein "
                   "DFU-Anhang ist beschädigt.",
                   "Les versions de la première partie du paquet ne peuvent pas être lues : son en-tête ou "
                   "son suffixe DFU est endommagé."},
                  language);
  }
  return {};
}

}  // namespace texts
