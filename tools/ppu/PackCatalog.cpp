/*
 * Builds the member list of a package: the catalog text as member 0, then the parts with their
 * bytes read from disk. MembersFromArgs chooses the source. A given catalog file sets the order of
 * the members, and its names are matched against the paths given as arguments; otherwise the JSON
 * is generated from options and the parts follow type by type. Both ways end in AddPart, which
 * checks the name and loads the file. Members are appended as the work goes on, so the vector may
 * hold a partial list after a result other than Ok.
 */
#include "PackCatalog.h"

#include <map>
#include <nlohmann/json.hpp>

#include "FileIo.h"
#include "package/CatalogFiles.h"
#include "package/PackageCipher.h"
#include "package/PpuContainer.h"

namespace {

// Option name and catalog "Type" text. The row order sets the order of both the generated "File
// list" and the members, so the two stay in step.
constexpr const char* kTypes[][2] = {
    {"pretreatment", "Pretreatment"}, {"bootloader", "Bootloader"}, {"firmware", "Firmware"}};

// A version becomes an object of its own: 4.7.0 gives [{"Version": "4.7.0"}]. No versions give an
// empty array, not null.
nlohmann::ordered_json VersionList(const std::vector<std::string>& versions) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string& v : versions) list.push_back({{"Version", v}});
  return list;
}

// ordered_json keeps keys in the order they are assigned here, where plain nlohmann::json would
// sort them.
std::string CatalogFromOptions(const Args& args) {
  nlohmann::ordered_json catalog;
  catalog["Catalog version"] = args.Value("catalog-version").value_or("2");
  catalog["PPU Header version"] = args.Value("ppu-header-version").value_or("1");
  catalog["DFU files have PPU header"] = !args.Has("no-ppu-header");
  nlohmann::ordered_json overview = nlohmann::ordered_json::object();
  // An option that is not given leaves its key out, but "Overview" itself is still written, as {}
  // when both are missing.
  if (const auto company = args.Value("company")) overview["Company"] = *company;
  if (const auto subject = args.Value("subject")) overview["Subject"] = *subject;
  catalog["Overview"] = overview;
  nlohmann::ordered_json terminal;
  if (const auto type = args.Value("terminal-type")) terminal["Terminal type"] = *type;
  terminal["Bootloader supported versions"] = VersionList(args.Values("bootloader-supported"));
  terminal["Firmware supported versions"] = VersionList(args.Values("firmware-supported"));
  terminal["Alternate pretreatment for bootloader"] = VersionList(args.Values("alternate-pretreatment"));
  catalog["Terminal information"] = terminal;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const auto& [option, type] : kTypes) {
    for (const std::string& path : args.Values(option)) {
      files.push_back({{"Subject", type + std::string(" ") + PackageFileName(path)},
                       {"File name", PackageFileName(path)},
                       {"Type", type}});
    }
  }
  catalog["File list"] = files;
  return catalog.dump(2) + "\n";
}

CatalogResult AddPart(const std::string& fileName, const std::string& path,
                      std::vector<PpuMemberSource>* members, std::string* error) {
  // The length limit is tested with ".enc" included, so the file name itself has four bytes less.
  // A bad name is reported before the disk is touched.
  PpuMemberSource member{fileName + ".enc", {}};
  if (fileName.empty() || member.name.size() > kMemberNameLength) {
    *error = "part file name empty or longer than 96 bytes: " + fileName;
    return CatalogResult::UsageError;
  }
  if (!ReadWholeFile(path, &member.data, error)) return CatalogResult::Failed;
  members->push_back(std::move(member));
  return CatalogResult::Ok;
}

CatalogResult MembersFromCatalogFile(const Args& args, std::vector<PpuMemberSource>* members,
                                     std::string* error) {
  std::string text;
  if (!ReadTextFile(*args.Value("catalog"), &text, error)) return CatalogResult::Failed;
  std::vector<CatalogFileRef> files;
  if (!ListCatalogFiles(text, &files, error)) return CatalogResult::Failed;
  std::map<std::string, std::string> parts;  // file name -> path
  for (const std::string& path : args.Positional()) {
    // emplace keeps the first path and reports false for a second one with the same file name; the
    // catalog could not tell the two apart.
    if (!parts.emplace(PackageFileName(path), path).second) {
      *error = "two parts have the file name " + PackageFileName(path);
      return CatalogResult::UsageError;
    }
  }
  // The text goes in as it was read, not as a new dump of the parsed JSON, so its layout and
  // unknown keys survive.
  members->push_back({"catalog.json.enc", std::vector<uint8_t>(text.begin(), text.end())});
  std::map<std::string, bool> used;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i].fileName) {
      *error = "\"File list\" element " + std::to_string(i + 1) + " has no \"File name\" text";
      return CatalogResult::Failed;
    }
    // The catalog decides the member order; the order of the arguments does not matter.
    const auto part = parts.find(*files[i].fileName);
    if (part == parts.end()) {
      *error = "no part given for \"File name\" " + *files[i].fileName;
      return CatalogResult::UsageError;
    }
    used[part->first] = true;
    const CatalogResult added = AddPart(part->first, part->second, members, error);
    if (added != CatalogResult::Ok) return added;
  }
  // A part the catalog never names stops the run instead of being left out silently.
  for (const auto& [name, path] : parts) {
    if (!used[name]) {
      *error = path + " is named in no \"File list\" element of the catalog";
      return CatalogResult::UsageError;
    }
  }
  return CatalogResult::Ok;
}

}  // namespace

std::set<std::string> PackCatalogOptions() {
  return {"out",
          "key",
          "private-key",
          "public-key",
          "catalog",
          "pretreatment",
          "bootloader",
          "firmware",
          "terminal-type",
          "catalog-version",
          "ppu-header-version",
          "company",
          "subject",
          "firmware-supported",
          "bootloader-supported",
          "alternate-pretreatment"};
}

CatalogResult MembersFromArgs(const Args& args, std::vector<PpuMemberSource>* members, std::string* error) {
  const bool fromOptions = args.Has("firmware") || args.Has("bootloader") || args.Has("pretreatment");
  if (args.Has("catalog")) {
    if (fromOptions) {
      *error = "give --catalog with parts as arguments, or the parts as options, not both";
      return CatalogResult::UsageError;
    }
    return MembersFromCatalogFile(args, members, error);
  }
  if (!args.Positional().empty()) {
    *error = "parts as arguments need --catalog; otherwise use --firmware, --bootloader, --pretreatment";
    return CatalogResult::UsageError;
  }
  if (!args.Has("firmware")) {
    *error = "a package needs at least one --firmware part";
    return CatalogResult::UsageError;
  }
  const std::string catalog = CatalogFromOptions(args);
  members->push_back({"catalog.json.enc", std::vector<uint8_t>(catalog.begin(), catalog.end())});
  std::map<std::string, bool> seen;
  for (const auto& [option, type] : kTypes) {
    for (const std::string& path : args.Values(option)) {
      // The lookup creates a false entry the first time. The map spans all types, so one file name
      // under both --bootloader and --firmware is refused too.
      if (seen[PackageFileName(path)]) {
        *error = "two parts have the file name " + PackageFileName(path);
        return CatalogResult::UsageError;
      }
      seen[PackageFileName(path)] = true;
      const CatalogResult added = AddPart(PackageFileName(path), path, members, error);
      if (added != CatalogResult::Ok) return added;
    }
  }
  return CatalogResult::Ok;
}
