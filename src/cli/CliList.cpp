/*
 * Finds the attached terminals and prints them as a table or as one JSON event. ListedTerminals
 * runs the wizard's own list without a window and keeps ID, product and mode, with "-" for the
 * rest; DescribedTerminal then asks the library about one terminal and fills in what it answers.
 * AttachedTerminals joins the two steps, and ListAttachedTerminals prints the result. The records
 * hold plain English words such as "yes" and "run-time"; they are translated only while the table
 * is built, because the JSON code compares against the English values.
 */
#include "cli/CliList.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "base/PrintableText.h"
#include "base/Versions.h"
#include "cli/CliExitCodes.h"
#include "cli/CliHost.h"
#include "device/TerminalAbilities.h"
#include "device/TerminalIdentity.h"
#include "texts/Language.h"
#include "texts/TextWrap.h"
#include "texts/Trilingual.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// "4.7.1" for a three-part value, "3.12" for a BCD word, "-" for none.
std::string VersionText(uint32_t value) {
  // Must come first: 0xFFFFFFFF also has the 0x1000000 bit set and would otherwise be formatted as
  // a three-part version.
  if (value == 0xFFFFFFFFu) return "-";
  // Bit 24 marks a three-part version held in the low 24 bits; without it only the low 16 bits
  // count, as BCD.
  if (value & 0x1000000u) return FormatVersion3Display(value & 0xFFFFFF).substr(2);
  const std::string bcd = FormatBcdDisplay(static_cast<uint16_t>(value));
  return bcd.substr(1, bcd.size() - 2);
}

// The initializer follows the member order of AttachedTerminal; reordering those strings there
// would still compile and put values under the wrong heading.
AttachedTerminal Listed(const std::string& id, const std::string& product) {
  AttachedTerminal line{id, "-", "-", "-", "run-time", product, "-", ""};
  if (UpperCopy(product).find("DFU") != std::string::npos) line.mode = "DFU";
  return line;
}

}  // namespace

// Starts from a copy of the listed record, so a question the library does not answer leaves its
// "-" in place. The order matters: the library's versions are written first, then non-zero ones
// read from the product text replace them, while the model from that text only fills a gap.
AttachedTerminal DescribedTerminal(DeviceLibrary& library, const AttachedTerminal& listed) {
  AttachedTerminal line = listed;
  const std::string& id = line.id;
  const std::string& product = line.product;
  line.access = TerminalAccessNote(library, id, texts::LanguageFromId(texts::SystemLanguageId()));
  // string::copy adds no terminator; the zeroed extra byte ends the ID, and a shorter ID is padded
  // with zeros to the fixed length passed on.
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
    // Sets the mark VersionText tests for; without it the three-part value would be cut to 16 bits
    // and shown as BCD.
    if (identity.fwVersion3 != 0) line.firmware = VersionText(identity.fwVersion3 | 0x1000000u);
    if (identity.loaderVersion3 != 0) line.loader = VersionText(identity.loaderVersion3 | 0x1000000u);
    if (line.model == "-" && identity.deviceModel != 0) line.model = std::to_string(identity.deviceModel);
  }
  return line;
}

namespace {

using texts::Trilingual;

// The words of the text table; JSON keeps the English values.
enum ListWord {
  kId,
  kModel,
  kFirmware,
  kLoader,
  kMode,
  kBackup,
  kAccess,
  kProduct,
  kRunTime,
  kYes,
  kNo,
  kBusy,
  kNone,
  kWordCount
};
// Indexed by ListWord, so the entries must stand in the enum's order, each as English, German,
// French.
const Trilingual kWords[] = {
    {"ID", "KENNUNG", "ID"},
    {"MODEL", "MODELL", "MODÈLE"},
    {"FIRMWARE", "FIRMWARE", "FIRMWARE"},
    {"LOADER", "LOADER", "CHARGEUR"},
    {"MODE", "MODUS", "MODE"},
    {"BACKUP", "SICHERUNG", "SAUVEGARDE"},
    {"ACCESS", "ZUGRIFF", "ACCÈS"},
    {"PRODUCT", "PRODUKT", "PRODUIT"},
    {"run-time", "Betrieb", "normal"},
    {"yes", "ja", "oui"},
    {"no", "nein", "non"},
    {"  (busy: being updated by process %1)", "  (belegt: wird von Prozess %1 aktualisiert)",
     "  (occupé : mis à jour par le processus %1)"},
    {"zozi-upgrade: no terminal is attached.", "zozi-upgrade: kein Terminal ist angeschlossen.",
     "zozi-upgrade : aucun terminal n'est branché."},
};
// Catches a word added on one side only; two swapped entries pass unnoticed.
static_assert(std::size(kWords) == kWordCount);

std::string Word(ListWord word, texts::Language language) {
  return texts::Pick(kWords[word], language);
}

}  // namespace

std::vector<AttachedTerminal> ListedTerminals(DeviceLibrary& library, const WizardSettings& settings) {
  // The wizard's own list: the same terminals the first page offers.
  SteadyClock clock;
  CliHost host(clock, false, stdout, stderr);  // not attached: prints nothing of its own
  ZOZIUpgradeDlg dlg(host, library, settings);
  dlg.FillDeviceList();
  std::vector<AttachedTerminal> terminals;
  // Column 2 of the wizard's list holds the ID, column 1 the product text.
  for (int row = 0; row < host.ListRowCount(); ++row)
    terminals.push_back(Listed(host.ListCell(row, 2), host.ListCell(row, 1)));
  return terminals;
}

std::vector<AttachedTerminal> AttachedTerminals(DeviceLibrary& library, const WizardSettings& settings) {
  std::vector<AttachedTerminal> terminals = ListedTerminals(library, settings);
  for (AttachedTerminal& t : terminals) t = DescribedTerminal(library, t);
  return terminals;
}

// Turns the placeholders into JSON types: backup "-" becomes null, "yes" true and "no" false. An
// empty access text means the terminal can be opened, giving access true and accessProblem null.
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

// Terminals that cannot be opened still count as listed: their problems go to err and the result
// stays 0. With none attached, JSON readers still get an event with an empty array on out, beside
// the message on err.
int ListAttachedTerminals(DeviceLibrary& library, const WizardSettings& settings, bool json, std::FILE* out,
                          std::FILE* err) {
  const texts::Language language = texts::LanguageFromId(texts::SystemLanguageId());
  const std::vector<AttachedTerminal> attached = AttachedTerminals(library, settings);
  if (attached.empty()) {
    if (json)
      std::fprintf(
          out, "%s\n",
          nlohmann::json({{"event", "terminals"}, {"terminals", nlohmann::json::array()}}).dump().c_str());
    std::fprintf(err, "%s\n", Word(kNone, language).c_str());
    return kCliNoTerminal;
  }
  // Values other than these three, such as "DFU" or "-", pass through unchanged.
  auto value = [&](const std::string& v) {
    return v == "run-time" ? Word(kRunTime, language)
           : v == "yes"    ? Word(kYes, language)
           : v == "no"     ? Word(kNo, language)
                           : v;
  };
  // Each column as wide as its heading or its widest value.
  std::vector<std::vector<std::string>> rows;
  // The headings are row 0, so they count towards the column widths like any value.
  rows.push_back({Word(kId, language), Word(kModel, language), Word(kFirmware, language),
                  Word(kLoader, language), Word(kMode, language), Word(kBackup, language),
                  Word(kAccess, language), Word(kProduct, language)});
  for (const AttachedTerminal& t : attached) {
    std::string product = texts::PrintableText(t.product);
    // The busy note joins the last column, which is printed without padding, so its length shifts
    // nothing.
    if (t.busyBy) product += texts::FillPlaceholders(Word(kBusy, language), {std::to_string(*t.busyBy)});
    rows.push_back({texts::PrintableText(t.id), texts::PrintableText(t.model),
                    texts::PrintableText(t.firmware), texts::PrintableText(t.loader), value(t.mode),
                    value(t.backup), value(t.access.empty() ? "yes" : "no"), product});
  }
  // Measured in display columns, not bytes: "MODÈLE" takes 6 columns but 7 bytes in UTF-8.
  std::vector<size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], texts::DisplayWidth(row[i]));
  widths[0] = std::max<size_t>(widths[0], 16);  // an ID has up to 16 characters
  nlohmann::json terminals = nlohmann::json::array();
  if (json) {
    for (const AttachedTerminal& t : attached) terminals.push_back(AttachedTerminalJson(t));
    std::fprintf(out, "%s\n",
                 nlohmann::json({{"event", "terminals"}, {"terminals", terminals}}).dump().c_str());
  } else {
    for (const auto& row : rows) {
      std::string line;
      for (size_t i = 0; i + 1 < row.size(); ++i) line += texts::PadToWidth(row[i], widths[i]) + "  ";
      std::fprintf(out, "%s%s\n", line.c_str(), row.back().c_str());
    }
  }
  // What to do about a terminal that cannot be opened, once per terminal, where problems go.
  for (const AttachedTerminal& t : attached)
    if (!t.access.empty())
      std::fprintf(err, "zozi-upgrade: %s: %s\n", texts::PrintableText(t.id).c_str(),
                   texts::PrintableLines(t.access).c_str());
  return 0;
}
