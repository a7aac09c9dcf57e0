#include "fleet/FleetVerdict.h"

#include "base/Versions.h"
#include "device/DeviceInfo.h"
#include "device/TerminalIdentity.h"

bool ReadTerminalFacts(DeviceLibrary& library, const std::string& id, TerminalFacts* facts,
                       const std::string& product, uint32_t* selectionModel) {
  char deviceId[kDeviceIdLength + 1] = {};
  id.copy(deviceId, kDeviceIdLength);
  uint32_t fw = 0, loader = 0, model = 0;
  uint16_t word = 0;
  DeviceInfoBuffer info{};
  if (library.GetwBCDDeviceFWVersion(deviceId, kDeviceIdLength, &fw, &loader, &model, &word, info.data()) !=
      0)
    return false;
  if (fw == 0xFFFFFFFFu && loader == 0xFFFFFFFFu) return false;
  *facts = {};
  facts->model = model;
  // Bit 24: three-part versions; else BCD words, read as the wizard reads them.
  const bool threePart = ((fw | loader) & 0x1000000u) != 0;
  if (threePart) {
    facts->firmware = TripleOfVersion3(fw & 0xFFFFFF);
    facts->loader = (loader & 0x1000000u) != 0 ? TripleOfVersion3(loader & 0xFFFFFF) : VersionTriple{};
    uint32_t number = 0;
    if (ReadDeviceNumber(info, &number) == 0) facts->deviceNumber = number;
  } else {
    facts->firmware = TripleOfBcdWord(static_cast<uint16_t>(fw));
    facts->loader = IsBcdWord(static_cast<uint16_t>(loader)) ? TripleOfBcdWord(static_cast<uint16_t>(loader))
                                                             : VersionTriple{};
  }
  DescribedIdentity identity;
  if (!product.empty() && IsDescribedTerminal(product) && IdentifyDescribedTerminal(product, identity)) {
    // The wizard keeps the versions of its first page; the library's model and device
    // number are read again before each part.
    facts->firmware = TripleOfVersion3(identity.fwVersion3);
    facts->loader =
        identity.loaderVersion3 != 0 ? TripleOfVersion3(identity.loaderVersion3) : VersionTriple{};
    facts->secondVendor = identity.secondVendor != 0;
    if (model == 0) facts->model = identity.deviceModel;
    if (selectionModel != nullptr) *selectionModel = identity.deviceModel;
  } else if (selectionModel != nullptr) {
    *selectionModel = facts->model;
  }
  if (facts->model != 0) facts->model &= ~1u;  // an odd number: the second vendor's
  facts->firmwareText = FormatVersionTriple(facts->firmware);
  return true;
}

PackageVerdict VerdictFor(const PackageFacts& package, const TerminalFacts& terminal) {
  const PartsWalk walk = WalkParts(package, terminal);
  PackageVerdict verdict;
  for (size_t part : walk.started) verdict.parts.push_back(part + 1);
  verdict.refusal = walk.refusal;
  if (walk.refusal) verdict.refusedPartName = package.parts[walk.refusal->part].name;
  return verdict;
}

std::string PackageVerdict::PartsText() const {
  std::string text;
  for (size_t i = 0; i < parts.size();) {
    size_t j = i;
    while (j + 1 < parts.size() && parts[j + 1] == parts[j] + 1) ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(parts[i]);
    if (j > i) text += "-" + std::to_string(parts[j]);
    i = j + 1;
  }
  return text;
}
