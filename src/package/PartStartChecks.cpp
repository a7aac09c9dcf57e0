#include "package/PartStartChecks.h"

#include <iterator>

#include "base/ResultCodes.h"
#include "texts/Trilingual.h"

PartCheckResult RunPartStartChecks(PartCheckSteps& steps) {
  PartCheckResult result;
  // Fills the one result by reference and returns a copy, so a check can refuse in a single return
  // statement.
  auto refused = [&](PartCheck check, uint32_t code) {
    result.code = code;
    result.refusedBy = check;
    return result;
  };
  // Only download files that carry a cross-certificate list are installed.
  if (!steps.PartNamesCrossList()) return refused(PartCheck::CrossList, UPG_ERR_PRODUCT_MISMATCH);
  if (uint32_t code = steps.CheckCatalogVersion(); code != 0) return refused(PartCheck::CatalogVersion, code);
  if (uint32_t code = steps.CheckTerminalType(); code != 0) return refused(PartCheck::TerminalType, code);
  if (uint32_t code = steps.CheckSupportedVersions(); code != 0)
    return refused(PartCheck::SupportedVersions, code);
  if (uint32_t code = steps.SkipToFirmwareEntry(); code != 0) {
    // This code is not 0 but is no refusal either: refusedBy stays empty, and the target version
    // is not checked in this run.
    if (code == UPG_CONTINUE_AT_FIRMWARE) {
      result.code = code;
      return result;
    }
    return refused(PartCheck::FirmwareEntry, code);
  }
  if (uint32_t code = steps.CheckTargetVersion(); code != 0) return refused(PartCheck::TargetVersion, code);
  return result;
}

namespace {

const texts::Trilingual kRules[] = {
    {"the part's descriptor names no cross-certificate list (only parts whose descriptor contains "
     "\"cross\" are installed)",
     "die Beschreibung des Teils nennt keine Cross-Zertifikatsliste (nur Teile, deren Beschreibung "
     "\"cross\" enthält, werden installiert)",
     "la description de la partie ne nomme aucune liste de certificats croisés (seules les parties dont la "
     "description contient \"cross\" sont installées)"},
    {"the package needs \"Catalog version\" 2 and a versioned header on its firmware part",
     "das Paket braucht \"Catalog version\" 2 und einen versionierten Kopf an seinem Firmware-Teil",
     "le paquet exige \"Catalog version\" 2 et un en-tête versionné sur sa partie firmware"},
    {"the terminal is not of the model the catalog's \"Terminal type\" names",
     "das Terminal ist nicht von dem Modell, das \"Terminal type\" im Katalog nennt",
     "le terminal n'est pas du modèle que nomme \"Terminal type\" du catalogue"},
    {"the terminal's firmware version is not among the catalog's \"Firmware supported versions\"",
     "die Firmware-Version des Terminals ist nicht unter \"Firmware supported versions\" im Katalog",
     "la version du firmware du terminal n'est pas parmi \"Firmware supported versions\" du catalogue"},
    {"the terminal's bootloader needs no update and no firmware part follows the parts passed over",
     "der Bootloader des Terminals braucht kein Update, und den übergangenen Teilen folgt kein Firmware-Teil",
     "le chargeur du terminal n'a pas besoin de mise à jour et aucune partie firmware ne suit les parties "
     "sautées"},
    {"the firmware part is not meant for this terminal: its device number differs from the terminal's (or "
     "is 0), and the terminal is not in DFU mode at the part's firmware version",
     "der Firmware-Teil ist nicht für dieses Terminal bestimmt: seine Gerätenummer weicht von der des "
     "Terminals ab (oder ist 0), und das Terminal ist nicht im DFU-Modus auf der Firmware-Version des Teils",
     "la partie firmware n'est pas prévue pour ce terminal : son numéro d'appareil diffère de celui du "
     "terminal (ou vaut 0), et le terminal n'est pas en mode DFU à la version de firmware de la partie"},
};
static_assert(std::size(kRules) == std::size(kPartChecks));

}  // namespace

std::string PartCheckRule(PartCheck check, texts::Language language) {
  return texts::Pick(kRules[static_cast<size_t>(check)], language);
}
