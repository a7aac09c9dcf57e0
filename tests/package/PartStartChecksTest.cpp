// The chain of checks before a part: in order, the first refusal ends it and names its
// check, and passing over parts to the firmware is no refusal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "package/PartStartChecks.h"

namespace {

// Answers each step as scripted and records which steps ran.
class ScriptedSteps : public PartCheckSteps {
 public:
  // The defaults let every step pass: the list is in order and each code is 0. A case therefore
  // sets just the one answer it is about.
  bool crossList = true;
  uint32_t catalog = 0, type = 0, versions = 0, skip = 0, target = 0;
  // One letter per call, in call order, so a comparison with "xct" shows both that the terminal
  // type was checked third and that nothing ran after it.
  std::string ran;

  // This step answers with a bool and has no code of its own. The UPG_ERR_PRODUCT_MISMATCH
  // expected when it says false must come from RunPartStartChecks.
  bool PartNamesCrossList() override {
    ran += "x";
    return crossList;
  }
  uint32_t CheckCatalogVersion() override {
    ran += "c";
    return catalog;
  }
  uint32_t CheckTerminalType() override {
    ran += "t";
    return type;
  }
  uint32_t CheckSupportedVersions() override {
    ran += "v";
    return versions;
  }
  uint32_t SkipToFirmwareEntry() override {
    ran += "s";
    return skip;
  }
  uint32_t CheckTargetVersion() override {
    ran += "d";
    return target;
  }
};

TEST(PartStartChecks, TheFirstRefusalEndsTheChainAndNamesItsCheck) {
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*script)(ScriptedSteps&);
    uint32_t code;
    std::optional<PartCheck> refusedBy;
    const char* ran;
  } cases[] = {
      {"every check passes", [](ScriptedSteps&) {}, 0, std::nullopt, "xctvsd"},
      {"no cross-certificate list", [](ScriptedSteps& s) { s.crossList = false; }, UPG_ERR_PRODUCT_MISMATCH,
       PartCheck::CrossList, "x"},
      {"catalog version", [](ScriptedSteps& s) { s.catalog = UPG_ERR_FIRMWARE_FORMAT; },
       UPG_ERR_FIRMWARE_FORMAT, PartCheck::CatalogVersion, "xc"},
      {"terminal type", [](ScriptedSteps& s) { s.type = UPG_ERR_PRODUCT_MISMATCH; }, UPG_ERR_PRODUCT_MISMATCH,
       PartCheck::TerminalType, "xct"},
      {"firmware not supported", [](ScriptedSteps& s) { s.versions = UPG_ERR_VERSION_MISMATCH; },
       UPG_ERR_VERSION_MISMATCH, PartCheck::SupportedVersions, "xctv"},
      {"passed over to the firmware", [](ScriptedSteps& s) { s.skip = UPG_CONTINUE_AT_FIRMWARE; },
       UPG_CONTINUE_AT_FIRMWARE, std::nullopt, "xctvs"},
      {"no firmware part follows", [](ScriptedSteps& s) { s.skip = UPG_ERR_NO_DOWNLOAD; },
       UPG_ERR_NO_DOWNLOAD, PartCheck::FirmwareEntry, "xctvs"},
      {"not meant for this terminal", [](ScriptedSteps& s) { s.target = UPG_ERR_VERSION_MISMATCH; },
       UPG_ERR_VERSION_MISMATCH, PartCheck::TargetVersion, "xctvsd"},
  };
  for (const auto& c : cases) {
    // Fresh steps for each case, since both the scripted answers and the letters in ran would
    // otherwise carry over.
    ScriptedSteps steps;
    c.script(steps);
    const PartCheckResult result = RunPartStartChecks(steps);
    EXPECT_EQ(result.code, c.code) << c.what;
    // A nonzero code alone does not mean a refusal: UPG_CONTINUE_AT_FIRMWARE ends the chain after
    // "xctvs" with refusedBy empty, while UPG_ERR_NO_DOWNLOAD from the same step names
    // FirmwareEntry.
    EXPECT_EQ(result.refusedBy, c.refusedBy) << c.what;
    EXPECT_EQ(steps.ran, c.ran) << c.what;
    if (c.refusedBy) {
      EXPECT_FALSE(PartCheckRule(*c.refusedBy).empty());
    }
  }
}

}  // namespace
