#pragma once
// The wizard's checks before each part (PartStartChecks.h) over plain facts: a package's
// catalog and parts, and a terminal's model and versions. ppu runs them on the terminals a
// package could be made for, the window for several terminals on each attached one; both
// walk the parts as the wizard does, passing over to the firmware part where it would.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/PpuTypes.h"
#include "base/Versions.h"
#include "package/PartStartChecks.h"

struct PartFacts {
  std::string name;
  std::string type;  // "Pretreatment", "Bootloader", "Firmware"
  const uint8_t* data = nullptr;
  size_t length = 0;
};

struct PackageFacts {
  std::optional<std::string> terminalType;
  std::optional<std::string> catalogVersion;
  std::vector<std::string> firmwareSupported;
  std::vector<std::string> bootloaderSupported;
  std::vector<PartFacts> parts;  // in installation order
};

// The facts of a loaded package; they point into `package`, which must outlive them.
PackageFacts FactsOfPackage(const PpuPackage& package);

// A terminal in run-time mode as the checks see it.
struct TerminalFacts {
  uint32_t model = 0;
  std::string firmwareText;  // as a catalog lists it
  VersionTriple firmware;
  VersionTriple loader;  // absent: none known
  uint32_t deviceNumber = 0;
  bool ThreePart() const { return firmware.build != kVersionAbsent; }
  uint32_t FwVersion3() const;
};

std::optional<size_t> FirmwareIndex(const PackageFacts& facts, size_t from = 0);
// Whether the part's header names a cross-certificate list, as the wizard requires.
bool PartNamesCrossList(const PartFacts& part);

// The part a terminal refuses, and by which check.
struct PartRefusal {
  size_t part = 0;
  PartCheck check = PartCheck::CrossList;
};
struct PartsWalk {
  std::optional<PartRefusal> refusal;  // none: every part that is not passed over starts
  std::vector<size_t> started;         // the parts that start, in order (before a refusal)
};
PartsWalk WalkParts(const PackageFacts& facts, const TerminalFacts& terminal);
