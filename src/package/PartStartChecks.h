#pragma once
// The checks made before a part of a package is started, in their order: the part must
// name a cross-certificate list, the catalog version must fit the firmware part's header,
// the terminal's model must be the catalog's terminal type and its firmware a supported
// version; parts before the firmware are passed over when the terminal's bootloader needs
// no update; and the firmware file must be meant for this very terminal. The wizard runs
// them on the attached terminal, ppu on the terminals a package is made for: what ppu
// reports and what the wizard does come from this one chain.
#include <cstdint>
#include <optional>
#include <string>

#include "texts/Language.h"

enum class PartCheck {
  CrossList,          // the part's descriptor names no cross-certificate list
  CatalogVersion,     // "Catalog version" against the firmware part's header
  TerminalType,       // the terminal's maker and model against "Terminal type"
  SupportedVersions,  // the terminal's firmware against "Firmware supported versions"
  FirmwareEntry,      // parts passed over, but no firmware part follows
  TargetVersion,      // the firmware file is not meant for this terminal
};

// The steps over one terminal and one part. Each returns 0 to go on, or the code that
// ends the chain; SkipToFirmwareEntry may return UPG_CONTINUE_AT_FIRMWARE.
class PartCheckSteps {
 public:
  virtual ~PartCheckSteps() = default;
  virtual bool PartNamesCrossList() = 0;
  virtual uint32_t CheckCatalogVersion() = 0;
  virtual uint32_t CheckTerminalType() = 0;
  virtual uint32_t CheckSupportedVersions() = 0;
  virtual uint32_t SkipToFirmwareEntry() = 0;
  virtual uint32_t CheckTargetVersion() = 0;
};

struct PartCheckResult {
  // 0: start the part; UPG_CONTINUE_AT_FIRMWARE: start the firmware part instead; else
  // the code of the refusal.
  uint32_t code = 0;
  std::optional<PartCheck> refusedBy;  // the check that refused; none when it passed
};

PartCheckResult RunPartStartChecks(PartCheckSteps& steps);

// What the check asks, as one sentence (English for the history and ppu).
std::string PartCheckRule(PartCheck check, texts::Language language = texts::Language::English);
// Every check, for the tables of each language.
constexpr PartCheck kPartChecks[] = {PartCheck::CrossList,     PartCheck::CatalogVersion,
                                     PartCheck::TerminalType,  PartCheck::SupportedVersions,
                                     PartCheck::FirmwareEntry, PartCheck::TargetVersion};
