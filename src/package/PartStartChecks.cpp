#include "package/PartStartChecks.h"

#include "base/ResultCodes.h"

PartCheckResult RunPartStartChecks(PartCheckSteps& steps) {
  PartCheckResult result;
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
    if (code == UPG_CONTINUE_AT_FIRMWARE) {
      result.code = code;
      return result;
    }
    return refused(PartCheck::FirmwareEntry, code);
  }
  if (uint32_t code = steps.CheckTargetVersion(); code != 0) return refused(PartCheck::TargetVersion, code);
  return result;
}

std::string PartCheckRule(PartCheck check) {
  switch (check) {
    case PartCheck::CrossList:
      return "the part's descriptor names no cross-certificate list (only parts whose descriptor "
             "contains \"cross\" are installed)";
    case PartCheck::CatalogVersion:
      return "the package needs \"Catalog version\" 2 and a versioned header on its firmware part";
    case PartCheck::TerminalType:
      return "the terminal is not of the model the catalog's \"Terminal type\" names";
    case PartCheck::SupportedVersions:
      return "the terminal's firmware version is not among the catalog's \"Firmware supported versions\"";
    case PartCheck::FirmwareEntry:
      return "the terminal's bootloader needs no update and no firmware part follows the parts passed over";
    case PartCheck::TargetVersion:
      return "the firmware part is not meant for this terminal: its device number differs from the "
             "terminal's (or is 0), and the terminal is not in DFU mode at the part's firmware version";
  }
  return "refused";
}
