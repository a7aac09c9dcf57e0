/*
 * Runs the checks before each part of a package against plain facts and records which parts start,
 * are passed over or are refused. FactsOfPackage supplies the facts, and WalkParts lays out each
 * part in a FactPartChecks, has RunPartStartChecks call back into it, and acts on the result.
 * After a part starts, TerminalAfterPart works out the versions the next part is checked against.
 * The FactPartChecks object lives for the whole walk, so what one check stores is seen by later
 * checks and later parts.
 */
#include "package/PackageFit.h"

#include "base/ResultCodes.h"
#include "package/Compatibility.h"
#include "package/PartHeader.h"

namespace {

// The wizard's checks before a part, over the facts instead of the attached terminal.
class FactPartChecks : public PartCheckSteps {
 public:
  // Both arguments are held by reference and must outlive the object. WalkParts relies on this: it
  // assigns new versions to the same TerminalFacts variable, and the next check sees them.
  FactPartChecks(const PackageFacts& facts, const TerminalFacts& terminal)
      : m_facts(facts), m_terminal(terminal) {}

  // Must run before the checks of a part, since they read m_part. A part with an unreadable or
  // unversioned header, or a zero firmware value, leaves m_fileFwVersion3 as an earlier part set
  // it.
  void LayOut(size_t part) {
    m_part = part;
    // The installation page takes the versions of each part that has a versioned header.
    PartHeaderInfo header;
    const PartFacts& p = m_facts.parts[part];
    if (ReadPartHeader(p.data, p.length, &header) == 0 && header.versioned && header.fwValue != 0)
      m_fileFwVersion3 = header.fwValue;
  }
  size_t FirmwarePart() const { return m_firmwarePart; }

  bool PartNamesCrossList() override { return ::PartNamesCrossList(m_facts.parts[m_part]); }
  uint32_t CheckCatalogVersion() override {
    // Searches from the first part, not from m_part, so the catalog is compared with the firmware
    // part's header whichever part is laid out.
    const std::optional<size_t> firmware = FirmwareIndex(m_facts);
    if (!firmware) return UPG_ERR_CATALOG_VERSION;
    PartHeaderInfo header;
    const PartFacts& p = m_facts.parts[*firmware];
    if (const uint32_t read = ReadPartHeader(p.data, p.length, &header); read != 0) return read;
    // Kept for CheckTargetVersion, which compares it with the terminal's number; it stays 0 until
    // a firmware header has been read here.
    m_fileDeviceNumber = header.deviceNumber;
    return DecideCatalogVersion(m_facts.catalogVersion, header.headerWord);
  }
  uint32_t CheckTerminalType() override {
    if (m_terminal.secondVendor) return UPG_ERR_PRODUCT_MISMATCH;
    return DecideTerminalType(m_facts.terminalType, m_terminal.model);
  }
  uint32_t CheckSupportedVersions() override {
    // m_bootloaderListed, once true, stays true for the rest of the walk, while
    // m_bootloaderUpdateNeeded is worked out afresh for each part. An unlisted loader is no
    // refusal here; only the firmware version decides the result.
    const bool loaderListed = IsVersionListed(m_facts.bootloaderSupported, m_terminal.loader);
    if (loaderListed) m_bootloaderListed = true;
    m_bootloaderUpdateNeeded = !loaderListed;
    return IsVersionListed(m_facts.firmwareSupported, m_terminal.firmware) ? 0 : UPG_ERR_VERSION_MISMATCH;
  }
  uint32_t SkipToFirmwareEntry() override {
    // While the loader needs an update no part may be passed over, and a firmware part has nothing
    // to skip to. Returning 0 for it also keeps WalkParts from jumping to the same part again and
    // again.
    if (m_bootloaderUpdateNeeded || m_facts.parts[m_part].type == "Firmware") return 0;
    const std::optional<size_t> firmware = FirmwareIndex(m_facts, m_part);
    if (!firmware) return UPG_ERR_NO_DOWNLOAD;
    m_firmwarePart = *firmware;
    return UPG_CONTINUE_AT_FIRMWARE;
  }
  uint32_t CheckTargetVersion() override {
    const TargetVerdict verdict =
        DecideTargetVersion({m_terminal.ThreePart(), m_terminal.deviceNumber, m_fileDeviceNumber,
                             m_fileFwVersion3, false, m_bootloaderListed, m_terminal.FwVersion3()});
    // The same device number withdraws the need for a loader update, which lets a later
    // SkipToFirmwareEntry pass over the parts before the firmware.
    if (verdict == TargetVerdict::SameDeviceNumber) m_bootloaderUpdateNeeded = false;
    return verdict == TargetVerdict::Mismatch ? UPG_ERR_VERSION_MISMATCH : 0;
  }

 private:
  const PackageFacts& m_facts;
  const TerminalFacts& m_terminal;
  size_t m_part = 0;
  size_t m_firmwarePart = 0;
  uint32_t m_fileFwVersion3 = 0;
  uint32_t m_fileDeviceNumber = 0;
  bool m_bootloaderListed = false;
  bool m_bootloaderUpdateNeeded = true;
};

}  // namespace

uint32_t TerminalFacts::FwVersion3() const {
  if (!ThreePart()) return 0;
  // One byte each for minor and build, major above them: 2.1.5 gives 0x020105. Without a build
  // there is no such number, hence the 0 above.
  return (uint32_t{firmware.major} << 16) | (uint32_t{firmware.minor} << 8) | firmware.build;
}

std::optional<size_t> FirmwareIndex(const PackageFacts& facts, size_t from) {
  for (size_t i = from; i < facts.parts.size(); ++i)
    if (facts.parts[i].type == "Firmware") return i;
  return std::nullopt;
}

// A header that cannot be read counts as naming no list.
bool PartNamesCrossList(const PartFacts& part) {
  PartHeaderInfo header;
  return ReadPartHeader(part.data, part.length, &header) == 0 && header.versioned && header.descriptor &&
         !header.descriptor->empty() && header.crossCert;
}

TerminalFacts TerminalAfterPart(const TerminalFacts& terminal, const PartFacts& part) {
  TerminalFacts after = terminal;
  PartHeaderInfo header;
  // Without a readable header no new version is known, so the terminal keeps the ones it had.
  if (ReadPartHeader(part.data, part.length, &header) != 0) return after;
  // As the terminal reports them: three-part behind a versioned header, else BCD words.
  auto triple = [&](uint32_t value) {
    return header.versioned ? TripleOfVersion3(value & 0xFFFFFF)
                            : TripleOfBcdWord(static_cast<uint16_t>(value));
  };
  // A pretreatment prepares the terminal and changes no version; a bootloader part replaces
  // only the loader; a firmware part both.
  if (part.type == "Pretreatment") return after;
  // Only the low 24 bits count as a version; when they are zero the header names none and the old
  // version stays.
  if ((header.fwValue & 0xFFFFFF) != 0 && part.type != "Bootloader") {
    after.firmware = triple(header.fwValue);
    after.firmwareText = FormatVersionTriple(after.firmware);
  }
  if ((header.loaderValue & 0xFFFFFF) != 0) after.loader = triple(header.loaderValue);
  return after;
}

PartsWalk WalkParts(const PackageFacts& facts, const TerminalFacts& terminal) {
  PartsWalk walk;
  TerminalFacts now = terminal;
  FactPartChecks checks(facts, now);
  size_t part = 0;
  while (part < facts.parts.size()) {
    checks.LayOut(part);
    // Taken before the part is installed, so the step shows the versions its checks were made
    // against, even when the part then changes them.
    PartStep step{part, PartStep::Verdict::Starts, now.firmware, now.loader};
    const PartCheckResult result = RunPartStartChecks(checks);
    if (result.refusedBy) {
      step.verdict = PartStep::Verdict::Refused;
      walk.steps.push_back(step);
      walk.refusal = PartRefusal{part, *result.refusedBy};
      return walk;
    }
    // With Pretreatment, Bootloader and Firmware parts and a skip at part 0, steps 0 and 1 are
    // recorded as passed over and part becomes 2. The firmware part is then laid out and checked
    // in its own round, so it can still be refused. Passed-over parts do not change the terminal's
    // versions.
    if (result.code == UPG_CONTINUE_AT_FIRMWARE) {
      // The parts up to the firmware part are passed over.
      for (size_t over = part; over < checks.FirmwarePart(); ++over)
        walk.steps.push_back({over, PartStep::Verdict::PassedOver, now.firmware, now.loader});
      part = checks.FirmwarePart();
      continue;
    }
    walk.steps.push_back(step);
    walk.started.push_back(part);
    // Assigns to the variable that checks refers to; a new variable here would leave the later
    // checks on the old versions.
    now = TerminalAfterPart(now, facts.parts[part]);
    ++part;
  }
  return walk;
}

PackageFacts FactsOfPackage(const PpuPackage& package) {
  PackageFacts facts;
  if (package.catalog) {
    facts.terminalType = package.catalog->terminalType;
    facts.catalogVersion = package.catalog->catalogVersion;
    // The list holds the versions in reverse document order.
    for (const PpuVersionNode* v = package.catalog->firmwareVersions.get(); v != nullptr; v = v->next.get())
      facts.firmwareSupported.insert(facts.firmwareSupported.begin(), v->text);
    for (const PpuVersionNode* v = package.catalog->bootloaderVersions.get(); v != nullptr; v = v->next.get())
      facts.bootloaderSupported.insert(facts.bootloaderSupported.begin(), v->text);
  }
  // Parts are taken even without a catalog. Names and types are strings of their own, but the data
  // pointers lead into the entries' buffers and end with them.
  for (const PpuEntryNode* node = package.entries.get(); node != nullptr; node = node->next.get()) {
    const PpuEntry& e = *node->entry;
    facts.parts.push_back({e.Name(), e.Type(), e.data.data(), e.data.size()});
  }
  return facts;
}
