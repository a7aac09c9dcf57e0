#pragma once
// Before a start on several terminals: whether the package fits each attached terminal, by
// the wizard's checks before each part over the terminal's model and versions as read now.
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLibrary.h"
#include "package/PackageFit.h"

// The model, versions and device number of an attached terminal in run-time mode; false
// when they cannot be read. A terminal whose product text states its versions (`product`) is
// identified as the wizard identifies it on its first page: versions, vendor and the model
// the package page checks from that text, the model of the checks before each part and the
// device number from the library.
bool ReadTerminalFacts(DeviceLibrary& library, const std::string& id, TerminalFacts* facts,
                       const std::string& product = {}, uint32_t* selectionModel = nullptr);

struct PackageVerdict {
  std::vector<size_t> parts;           // the parts it would install, counted from 1
  std::optional<PartRefusal> refusal;  // the check that refuses (its part counted from 0)
  std::string refusedPartName;
  bool Fits() const { return !refusal && !parts.empty(); }
  // "1-3", "3", "1, 3": the parts it would install.
  std::string PartsText() const;
};
PackageVerdict VerdictFor(const PackageFacts& package, const TerminalFacts& terminal);
