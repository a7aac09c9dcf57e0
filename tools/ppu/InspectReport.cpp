/*
 * Builds one ordered JSON report of a package and renders the text form from that report alone, so
 * both outputs show the same findings. InspectReport walks the installation list, adds a header
 * and a suffix report for each part, and then asks DecideInstallTargets whether any terminal would
 * take the whole. RenderInspectText relies on the keys set there, and their insertion order is the
 * order of the printed lines. The notes on ignored catalog members are built and rendered
 * separately, because the command also needs them for a rejected package.
 */
#include "InspectReport.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "InstallTargets.h"
#include "base/PrintableText.h"
#include "package/CatalogShape.h"
#include "package/DfuSuffix.h"
#include "package/PartHeader.h"

namespace {

using Json = nlohmann::ordered_json;

// digits is a minimum width: Hex(0x712, 4) gives "0x0712", and a longer value is not cut. The
// longest result, "0x" and eight digits, fits the buffer with its final zero.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// An absent text becomes null, which Line prints as "(none)"; a text that is present but empty
// stays a string.
Json Text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// The lists hold the versions in reverse document order; shown as written.
Json Versions(const PpuVersionNode* node) {
  // Inserting each node at the front undoes the reversal: a list that runs C, B, A comes out as A,
  // B, C. An empty list gives an empty array, not null.
  Json list = Json::array();
  for (; node != nullptr; node = node->next.get()) list.insert(list.begin(), node->text);
  return list;
}

Json CatalogReport(const PpuCatalog& c) {
  return Json{{"catalogVersion", Text(c.catalogVersion)},
              {"ppuHeaderVersion", Text(c.ppuHeaderVersion)},
              {"dfuFilesHavePpuHeader", c.dfuFilesHavePpuHeader != 0},
              {"company", Text(c.company)},
              {"subject", Text(c.subject)},
              {"terminalType", Text(c.terminalType)},
              {"bootloaderSupportedVersions", Versions(c.bootloaderVersions.get())},
              {"firmwareSupportedVersions", Versions(c.firmwareVersions.get())},
              {"alternatePretreatmentForBootloader", Versions(c.alternatePretreatmentVersions.get())}};
}

// A version as the wizard shows it: "4.7.1" for a three-part version, "3.12" for a BCD
// word; none for 0, which the wizard treats as absent.
Json ShownVersion(bool threePart, uint32_t value) {
  if (value == 0) return nullptr;
  char text[32];
  if (threePart) {
    // One byte per group: 0x040701 becomes "4.7.1". Bits above the lowest 24 are not shown.
    std::snprintf(text, sizeof text, "%u.%u.%u", (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  } else {
    // BCD digits read correctly when printed as hexadecimal: 0x0312 gives "3.12". The two-digit
    // minimum keeps the zero of 0x0305, which gives "3.05" and not "3.5".
    std::snprintf(text, sizeof text, "%x.%.2x", (value >> 8) & 0xFF, value & 0xFF);
  }
  return text;
}

Json HeaderReport(const PpuEntry& entry) {
  PartHeaderInfo h;
  const uint32_t result = ReadPartHeader(entry.data.data(), entry.data.size(), &h);
  // An unreadable header does not end the report: the part gets a single "error" member with the
  // result code, and the remaining parts are still shown.
  if (result != 0) return Json{{"error", "unreadable part header (" + Hex(result, 8) + ")"}};
  Json header{{"form", h.versioned ? "versioned" : "older"}};
  if (h.versioned) {
    header["kind"] = h.kind;
  } else {
    // Bits 4 to 7 of the header word choose the place: 0x0010 gives 352, 0x0003 gives 224.
    header["versionsAt"] = ((h.headerWord >> 4) & 0xF) != 0 ? 352 : 224;
  }
  header["firmwareVersion"] = ShownVersion(h.versioned, h.fwValue);
  header["loaderVersion"] = ShownVersion(h.versioned, h.loaderValue);
  // The fields below are reported for the versioned form only, so an older header ends here and
  // its text has no lines for them.
  if (!h.versioned) return header;
  header["deviceNumber"] = h.deviceNumber;
  Json targets = Json::array();
  // A zero ends the list before its full length: 0x10, 0x20, 0, 0 is shown as two targets.
  for (uint32_t t : h.targetList) {
    if (t == 0) break;
    targets.push_back(Hex(t, 8));
  }
  header["targets"] = targets;
  header["descriptor"] = Text(h.descriptor);
  header["crossCertificateList"] = h.crossCert;
  if (h.crossCert) header["infoText"] = h.infoText;
  return header;
}

Json SuffixReport(const PpuEntry& entry) {
  const std::optional<DfuSuffix> s = ReadDfuSuffix(entry.data.data(), entry.data.size());
  // Null stands for a part without a suffix; the text form then says "DFU suffix: none".
  if (!s) return nullptr;
  // The load takes the CRC while it decrypts; a package read otherwise gets it here.
  const bool crcMatches = entry.suffixCrc ? *entry.suffixCrc == s->crc
                                          : DfuSuffixCrcMatches(entry.data.data(), entry.data.size());
  return Json{{"bcdDevice", Hex(s->bcdDevice, 4)},
              {"idProduct", Hex(s->idProduct, 4)},
              {"idVendor", Hex(s->idVendor, 4)},
              {"bcdDFU", Hex(s->bcdDFU, 4)},
              {"crcMatches", crcMatches}};
}

// Returns a literal, or for an unlisted key the key's own characters, so the result must not be
// kept longer than the key passed in.
const char* Label(const std::string& key) {
  // "form" and "error" share a label because a header report holds one or the other, never both. A
  // new report key needs an entry here, or its raw name is printed.
  static const std::pair<const char*, const char*> kLabels[] = {
      {"catalogVersion", "Catalog version"},
      {"ppuHeaderVersion", "PPU Header version"},
      {"dfuFilesHavePpuHeader", "DFU files have PPU header"},
      {"company", "Company"},
      {"subject", "Subject"},
      {"terminalType", "Terminal type"},
      {"bootloaderSupportedVersions", "Bootloader supported versions"},
      {"firmwareSupportedVersions", "Firmware supported versions"},
      {"alternatePretreatmentForBootloader", "Alternate pretreatment for bootloader"},
      {"form", "Header"},
      {"kind", "Kind"},
      {"versionsAt", "Versions at"},
      {"firmwareVersion", "Firmware version"},
      {"loaderVersion", "Loader version"},
      {"deviceNumber", "Device number"},
      {"targets", "Targets"},
      {"descriptor", "Descriptor"},
      {"crossCertificateList", "Cross-certificate list"},
      {"infoText", "Row 5 text"},
      {"error", "Header"},
  };
  for (const auto& [name, label] : kLabels) {
    if (key == name) return label;
  }
  return key.c_str();
}

void Line(std::ostringstream& out, const std::string& key, const Json& value) {
  // A package's texts reach the terminal escaped: no control character moves the cursor.
  std::string text = value.is_string() ? texts::PrintableText(value.get<std::string>()) : value.dump();
  // Items are read as strings, and get throws on another type, so an array that reaches this
  // function must hold texts only. An empty array and null both end up as "(none)".
  if (value.is_array()) {
    text.clear();
    for (const Json& item : value)
      text += (text.empty() ? "" : ", ") + texts::PrintableText(item.get<std::string>());
    if (text.empty()) text = "(none)";
  }
  if (value.is_null()) text = "(none)";
  if (value.is_boolean()) text = value.get<bool>() ? "yes" : "no";
  out << "    " << Label(key) << ": " << text << "\n";
}

}  // namespace

Json CatalogIgnoredReport(const PpuPackage& package) {
  Json notes = Json::array();
  // Without a catalog entry there is nothing to examine; the empty array makes the callers leave
  // the notes out.
  if (!package.catalogEntry) return notes;
  for (const std::string& note : CatalogShapeNotes(package.catalogEntry->data))
    notes.push_back(texts::PrintableText(note));
  return notes;
}

std::string RenderCatalogIgnored(const Json& notes) {
  // Nothing at all is returned when there are no notes, so the heading never stands alone.
  // Otherwise each line ends in a newline, and the inspect command counts on that when it cuts the
  // last one.
  if (!notes.is_array() || notes.empty()) return {};
  std::string out = "Ignored by the reader (not of the JSON type the catalog format asks for):\n";
  for (const Json& note : notes) out += "  - " + note.get<std::string>() + "\n";
  return out;
}

// Meant for a package whose load was accepted: the signature text below is fixed and nothing is
// verified again here.
Json InspectReport(const std::string& path, const PpuPackage& package) {
  // "accepted" is set now only to hold its place near the top. An ordered object keeps a key where
  // it was first inserted, so the later assignment changes the value and not the position.
  Json report{{"file", path},
              {"size", std::filesystem::file_size(path)},
              {"accepted", true},
              {"signature", "verified (RSA-4096, SHA-512)"}};
  report["catalog"] = package.catalog ? CatalogReport(*package.catalog) : Json(nullptr);
  report["catalogIgnored"] = CatalogIgnoredReport(package);
  Json list = Json::array();
  int position = 0;
  // The nodes are followed in installation order and numbered from 1, the same numbers that the
  // refusal texts of InstallTargets.cpp use for parts.
  for (const PpuEntryNode* node = package.entries.get(); node != nullptr; node = node->next.get()) {
    const PpuEntry& e = *node->entry;
    list.push_back(Json{{"position", ++position},
                        {"name", e.Name()},
                        {"type", e.Type()},
                        {"subject", e.info ? Text(e.info->subject) : Json(nullptr)},
                        {"size", e.length()},
                        {"header", HeaderReport(e)},
                        {"dfuSuffix", SuffixReport(e)}});
  }
  report["installationList"] = list;
  // Accepted by the same checks the wizard makes before it starts each part.
  const InstallTargets targets = DecideInstallTargets(FactsOfPackage(package));
  // A good signature is not enough: the package counts as accepted only when some known model
  // takes every part.
  report["accepted"] = targets.model.has_value();
  report["installsOn"] = InstallTargetsJson(targets);
  return report;
}

std::string RenderInspectText(const Json& report) {
  std::ostringstream out;
  out << "Package " << report["file"].get<std::string>() << " (" << report["size"].dump() << " bytes)\n";
  out << "Signature: " << report["signature"].get<std::string>() << "\n";
  out << (report["accepted"].get<bool>() ? "Accepted: yes\n"
                                         : "Accepted: no (signature verified, but no terminal takes it)\n");
  if (report.contains("installsOn")) out << RenderInstallTargets(report["installsOn"]);
  out << "Catalog:\n";
  // When the package has no catalog the value is null, and only the heading is printed.
  if (report["catalog"].is_object()) {
    for (const auto& [key, value] : report["catalog"].items()) Line(out, key, value);
  }
  if (report.contains("catalogIgnored")) out << RenderCatalogIgnored(report["catalogIgnored"]);
  const size_t parts = report["installationList"].size();
  out << "Installation list (" << parts << (parts == 1 ? " part" : " parts") << ", in installation order):\n";
  for (const Json& part : report["installationList"]) {
    out << "  " << part["position"].dump() << ". " << texts::PrintableText(part["name"].get<std::string>())
        << " (" << texts::PrintableText(part["type"].get<std::string>()) << ", " << part["size"].dump()
        << " bytes)\n";
    // Prints whichever members HeaderReport has set, so the older, versioned and unreadable forms
    // need no cases of their own.
    for (const auto& [key, value] : part["header"].items()) Line(out, key, value);
    if (part["dfuSuffix"].is_null()) {
      out << "    DFU suffix: none\n";
    } else {
      const Json& s = part["dfuSuffix"];
      out << "    DFU suffix: bcdDevice " << s["bcdDevice"].get<std::string>() << ", idProduct "
          << s["idProduct"].get<std::string>() << ", idVendor " << s["idVendor"].get<std::string>()
          << ", bcdDFU " << s["bcdDFU"].get<std::string>() << ", CRC "
          << (s["crcMatches"].get<bool>() ? "ok" : "wrong") << "\n";
    }
  }
  return out.str();
}
