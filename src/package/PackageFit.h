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
  uint32_t model = 0;        // as the library reports it before each part
  std::string firmwareText;  // as a catalog lists it
  VersionTriple firmware;
  VersionTriple loader;  // absent: none known
  uint32_t deviceNumber = 0;
  bool secondVendor = false;  // the terminal is of the second vendor: no package is for it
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
// One part as the walk met it, with the terminal's versions its checks were made against.
struct PartStep {
  enum class Verdict { Starts, PassedOver, Refused };
  size_t part = 0;
  Verdict verdict = Verdict::Starts;
  VersionTriple firmware;  // the terminal's, as the checks of this part saw them
  VersionTriple loader;
};
struct PartsWalk {
  std::optional<PartRefusal> refusal;  // none: every part that is not passed over starts
  std::vector<size_t> started;         // the parts that start, in order (before a refusal)
  std::vector<PartStep> steps;         // every part met, in order, up to the refusal
};
// The versions a terminal reports once `part` is installed: those its header names, where it
// names them and its type changes them (a pretreatment none, a bootloader part the loader
// only). The wizard reads them back after each part and checks the next against them.
TerminalFacts TerminalAfterPart(const TerminalFacts& terminal, const PartFacts& part);
// The parts in the wizard's order. The checks before a later part are made against the
// versions the earlier parts install, as the wizard makes them after reading them back.
PartsWalk WalkParts(const PackageFacts& facts, const TerminalFacts& terminal);
