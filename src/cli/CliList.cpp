#include "cli/CliList.h"

#include <nlohmann/json.hpp>
#include <string>

#include "base/Versions.h"
#include "cli/CliExitCodes.h"
#include "cli/CliHost.h"
#include "device/TerminalAbilities.h"
#include "device/TerminalIdentity.h"
#include "texts/Language.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// "4.7.1" for a three-part value, "3.12" for a BCD word, "-" for none.
std::string VersionText(uint32_t value) {
  if (value == 0xFFFFFFFFu) return "-";
  if (value & 0x1000000u) return FormatVersion3Display(value & 0xFFFFFF).substr(2);
  const std::string bcd = FormatBcdDisplay(static_cast<uint16_t>(value));
  return bcd.substr(1, bcd.size() - 2);
}

AttachedTerminal Describe(DeviceLibrary& library, const std::string& id, const std::string& product) {
  AttachedTerminal line{id, "-", "-", "-", "run-time", product, "-", ""};
  line.access = TerminalAccessNote(library, id, texts::LanguageFromId(texts::SystemLanguageId()));
  if (UpperCopy(product).find("DFU") != std::string::npos) line.mode = "DFU";
  char deviceId[kDeviceIdLength + 1] = {};
  id.copy(deviceId, kDeviceIdLength);
  uint32_t fw = 0, loader = 0, model = 0;
  uint16_t word = 0;
  uint8_t info[kDeviceInfoSize] = {};
  line.busyBy = library.TerminalBusyBy(deviceId, kDeviceIdLength);
  if (library.GetwBCDDeviceFWVersion(deviceId, kDeviceIdLength, &fw, &loader, &model, &word, info) == 0) {
    line.firmware = VersionText(fw);
    line.loader = VersionText(loader);
    if (model != 0) line.model = std::to_string(model);
  }
  uint32_t attributes = 0;
  if (library.GetDFUAttributes(deviceId, kDeviceIdLength, &attributes) == 0)
    line.backup = CanMakeBackup(attributes) ? "yes" : "no";
  DescribedIdentity identity;
  if (IsDescribedTerminal(product) && IdentifyDescribedTerminal(product, identity)) {
    if (identity.fwVersion3 != 0) line.firmware = VersionText(identity.fwVersion3 | 0x1000000u);
    if (identity.loaderVersion3 != 0) line.loader = VersionText(identity.loaderVersion3 | 0x1000000u);
    if (line.model == "-" && identity.deviceModel != 0) line.model = std::to_string(identity.deviceModel);
  }
  return line;
}

}  // namespace

std::vector<AttachedTerminal> AttachedTerminals(DeviceLibrary& library, const WizardSettings& settings) {
  // The wizard's own list: the same terminals the first page offers.
  SteadyClock clock;
  CliHost host(clock, false, stdout, stderr);  // not attached: prints nothing of its own
  ZOZIUpgradeDlg dlg(host, library, settings);
  dlg.FillDeviceList();
  std::vector<AttachedTerminal> terminals;
  for (int row = 0; row < host.ListRowCount(); ++row)
    terminals.push_back(Describe(library, host.ListCell(row, 2), host.ListCell(row, 1)));
  return terminals;
}

nlohmann::json AttachedTerminalJson(const AttachedTerminal& t) {
  return {{"id", t.id},
          {"model", t.model},
          {"firmware", t.firmware},
          {"loader", t.loader},
          {"mode", t.mode},
          {"product", t.product},
          {"backup", t.backup == "-" ? nlohmann::json(nullptr) : nlohmann::json(t.backup == "yes")},
          {"access", t.access.empty()},
          {"accessProblem", t.access.empty() ? nlohmann::json(nullptr) : nlohmann::json(t.access)},
          {"busyBy", t.busyBy ? nlohmann::json(*t.busyBy) : nlohmann::json(nullptr)}};
}

int ListAttachedTerminals(DeviceLibrary& library, const WizardSettings& settings, bool json, std::FILE* out,
                          std::FILE* err) {
  const std::vector<AttachedTerminal> attached = AttachedTerminals(library, settings);
  if (attached.empty()) {
    if (json)
      std::fprintf(
          out, "%s\n",
          nlohmann::json({{"event", "terminals"}, {"terminals", nlohmann::json::array()}}).dump().c_str());
    std::fputs("zozi-upgrade: no terminal is attached.\n", err);
    return kCliNoTerminal;
  }
  nlohmann::json terminals = nlohmann::json::array();
  if (!json)
    std::fprintf(out, "%-16s  %-5s  %-8s  %-8s  %-8s  %-6s  %-6s  %s\n", "ID", "MODEL", "FIRMWARE", "LOADER",
                 "MODE", "BACKUP", "ACCESS", "PRODUCT");
  for (const AttachedTerminal& t : attached) {
    if (json)
      terminals.push_back(AttachedTerminalJson(t));
    else
      std::fprintf(
          out, "%-16s  %-5s  %-8s  %-8s  %-8s  %-6s  %-6s  %s%s\n", t.id.c_str(), t.model.c_str(),
          t.firmware.c_str(), t.loader.c_str(), t.mode.c_str(), t.backup.c_str(),
          t.access.empty() ? "yes" : "no", t.product.c_str(),
          t.busyBy ? ("  (busy: being updated by process " + std::to_string(*t.busyBy) + ")").c_str() : "");
  }
  if (json)
    std::fprintf(out, "%s\n",
                 nlohmann::json({{"event", "terminals"}, {"terminals", terminals}}).dump().c_str());
  // What to do about a terminal that cannot be opened, once per terminal, where problems go.
  for (const AttachedTerminal& t : attached)
    if (!t.access.empty()) std::fprintf(err, "zozi-upgrade: %s: %s\n", t.id.c_str(), t.access.c_str());
  return 0;
}
