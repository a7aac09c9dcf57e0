// ppu pack: a catalog and parts into an encrypted, signed package.
#include <cstdio>
#include <filesystem>
#include <map>

#include "FileIo.h"
#include "InstallTargets.h"
#include "PackCatalog.h"
#include "PpuCommands.h"
#include "package/PackageLoader.h"
#include "package/PackageWriter.h"
#include "package/PpuCatalogParser.h"

namespace {

// Collects a catalog and its parts as package members, checks them the way the wizard would, then
// has them encrypted, signed and written. MembersFromArgs delivers the members with the catalog at
// index 0, a position that FactsOfMembers and the closing message rely on. FactsOfMembers reads
// that catalog back and pairs its file list with the parts, so that PackWarnings can judge the
// result. The keys are read only after these checks have passed or been overridden. With
// --public-key the finished file is loaded again as a last test.
constexpr const char* kName = "pack";

// Gives the text under key, or nothing when the value is no object, lacks the key or holds another
// type there. A "Terminal type" written as the number 710 gives nothing, while the string "710" is
// returned. The contains test must come before the lookup, because operator[] on a const json
// object requires the key to exist.
std::optional<std::string> TextAt(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
  return object[key].get<std::string>();
}

// Elements without a text "Version" are skipped, and a value that is no array gives an empty list.
// For example [{"Version": "4.7.0"}, {"Version": 5}] yields just "4.7.0".
std::vector<std::string> VersionTexts(const nlohmann::json& list) {
  std::vector<std::string> texts;
  if (!list.is_array()) return texts;
  for (const nlohmann::json& item : list)
    if (auto text = TextAt(item, "Version")) texts.push_back(*text);
  return texts;
}

// The package as the wizard will read it: the catalog's fields, and the parts its file
// list names, in the installation order the reader gives them.
PackageFacts FactsOfMembers(const std::vector<PpuMemberSource>& members, PpuPackage* order) {
  PackageFacts facts;
  if (members.empty()) return facts;
  // The last argument turns exceptions off: broken JSON gives a discarded value, which fails the
  // is_object test below, so the facts come back empty.
  const nlohmann::json catalog =
      nlohmann::json::parse(members[0].data.begin(), members[0].data.end(), nullptr, false);
  if (!catalog.is_object()) return facts;
  facts.catalogVersion = TextAt(catalog, "Catalog version");
  const nlohmann::json terminal = catalog.value("Terminal information", nlohmann::json::object());
  facts.terminalType = TextAt(terminal, "Terminal type");
  facts.firmwareSupported = VersionTexts(terminal.value("Firmware supported versions", nlohmann::json()));
  facts.bootloaderSupported = VersionTexts(terminal.value("Bootloader supported versions", nlohmann::json()));
  const nlohmann::json files = catalog.value("File list", nlohmann::json::array());
  // A "File list" of another type is replaced by an empty array, so the loop body does not run for
  // it.
  for (const nlohmann::json& file : files.is_array() ? files : nlohmann::json::array()) {
    const std::optional<std::string> name = TextAt(file, "File name");
    if (!name) continue;
    // Starts at 1 because member 0 is the catalog.
    for (size_t i = 1; i < members.size(); ++i) {
      // A member matches with or without the added suffix: "fw.bin" in the list finds "fw.bin.enc"
      // as well as "fw.bin". The first match wins, and a name that matches no member adds no part.
      if (members[i].name != *name + ".enc" && members[i].name != *name) continue;
      auto entry = std::make_unique<PpuEntry>();
      // string::copy adds no terminator. The limit of one less than the array size cuts longer
      // names and leaves the last byte untouched.
      name->copy(entry->name.data(), entry->name.size() - 1);
      entry->data = members[i].data;
      entry->info = std::make_unique<PpuFileInfo>();
      // The type has to be set before AddEntryByType, which places the entry by it and takes over
      // its ownership. The entry pointer is empty afterwards.
      entry->info->type = TextAt(file, "Type");
      AddEntryByType(&order->entries, std::move(entry));
      break;
    }
  }
  // Only the parts are taken from this second set of facts, since the catalog fields were read
  // from the JSON above. The parts point into order, so the caller must keep order alive for as
  // long as it uses the result.
  const PackageFacts parts = FactsOfPackage(*order);
  facts.parts = parts.parts;
  return facts;
}

constexpr const char* kHelp =
    "NAME\n"
    "    ppu pack - pack a catalog and download files into a signed update package\n\n"
    "SYNOPSIS\n"
    "    ppu pack --out FILE.ppu --key FILE --private-key FILE [--public-key FILE] [--force]\n"
    "             --catalog CATALOG.json PART...\n"
    "    ppu pack --out FILE.ppu --key FILE --private-key FILE [--public-key FILE] [--force]\n"
    "             [--pretreatment PART]... [--bootloader PART]... --firmware PART...\n"
    "             [--terminal-type T] [--catalog-version V] [--ppu-header-version V]\n"
    "             [--no-ppu-header] [--company TEXT] [--subject TEXT]\n"
    "             [--firmware-supported V]... [--bootloader-supported V]...\n"
    "             [--alternate-pretreatment V]...\n\n"
    "DESCRIPTION\n"
    "    Writes a package: the catalog as member 0, then one member per element of the\n"
    "    catalog's \"File list\", named after the part's file name with \".enc\" added, each\n"
    "    encrypted with AES-256-CBC under the package key and an IV made from the package's\n"
    "    file name, then an RSA-4096 signature (SHA-512, PKCS#1 v1.5) over everything.\n"
    "    The package decrypts only under the file name given with --out: do not rename it.\n"
    "    With --catalog, the JSON catalog is packed as it stands and every \"File name\" of\n"
    "    its \"File list\" must be the file name of one PART. Otherwise the catalog is made\n"
    "    from the options, listing the parts as Pretreatment, Bootloader and Firmware files.\n"
    "    With --public-key the written package is loaded back and checked.\n\n"
    "OPTIONS\n"
    "    --out FILE.ppu               the package to write (through a temporary file)\n"
    "    --key FILE                   the 32-byte package key (mode 0600, owned by you)\n"
    "    --private-key FILE           the RSA-4096 private key (PEM) that signs\n"
    "    --public-key FILE            verify the written package with this public key\n"
    "    --force                      replace FILE.ppu when it exists, and pack even a\n"
    "                                 package the wizard would refuse (see WARNINGS)\n"
    "    --catalog FILE               a ready catalog (JSON); parts follow as arguments\n"
    "    --pretreatment, --bootloader, --firmware PART\n"
    "                                 a part of that type (repeatable)\n"
    "    --terminal-type T            \"Terminal type\": the model number in decimal, e.g.\n"
    "                                 710 (0x0710 would read as 1808)\n"
    "    --catalog-version V          \"Catalog version\" (default 2)\n"
    "    --ppu-header-version V       \"PPU Header version\" (default 1)\n"
    "    --no-ppu-header              \"DFU files have PPU header\": false (default true)\n"
    "    --company, --subject TEXT    \"Overview\" texts\n"
    "    --firmware-supported V       a \"Firmware supported versions\" entry (repeatable)\n"
    "    --bootloader-supported V     a \"Bootloader supported versions\" entry (repeatable)\n"
    "    --alternate-pretreatment V   an \"Alternate pretreatment for bootloader\" entry\n\n"
    "WARNINGS\n"
    "    The wizard refuses a package whose \"Terminal type\" names no terminal model\n"
    "    (710 or 720), and every part whose header names no cross-certificate list (a\n"
    "    versioned header whose descriptor contains \"cross\"). ppu pack names each such\n"
    "    problem and writes nothing unless --force is given.\n\n"
    "EXIT STATUS\n"
    "    0 package written, 1 failure, 2 wrong command line\n\n"
    "EXAMPLE\n"
    "    ppu pack --out update.ppu --key keys/package.key --private-key keys/private.pem \\\n"
    "             --public-key keys/public.pem --terminal-type 710 \\\n"
    "             --firmware-supported 4.7.0 --firmware crosscert.bin\n";

int Run(const std::vector<std::string>& argv) {
  Args args;
  int exitCode = 0;
  if (!ParseArgs(kName, argv, kPackCommand.valued, kPackCommand.flags, &args, &exitCode)) return exitCode;
  const std::optional<std::string> out = args.Value("out");
  const std::optional<std::string> keyFile = args.Value("key");
  const std::optional<std::string> privateKeyFile = args.Value("private-key");
  if (!out || !keyFile || !privateKeyFile)
    return UsageError(kName, "--out, --key and --private-key are needed");
  // Tested before any part is read. WritePpuPackageFile is not told about --force, so the decision
  // whether an existing package may be replaced is made here.
  if (!args.Has("force") && std::filesystem::exists(*out)) {
    return Failure(kName, *out + ": exists already (use --force to replace it)");
  }
  std::vector<PpuMemberSource> members;
  std::string error;
  const CatalogResult catalog = MembersFromArgs(args, &members, &error);
  // Both outcomes carry their message in error and differ in the exit status: 2 for wrong options,
  // 1 for work that failed.
  if (catalog == CatalogResult::UsageError) return UsageError(kName, error);
  if (catalog == CatalogResult::Failed) return Failure(kName, error);
  // A package the wizard would refuse on every terminal is packed only on purpose.
  PpuPackage order;  // holds the parts the facts point into
  const std::vector<std::string> warnings = PackWarnings(FactsOfMembers(members, &order));
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "ppu pack: warning: %s\n", warning.c_str());
  // By the help text, --terminal-type 0x0710 reads as 7 * 256 + 16 = 1808, which names no model.
  // That gives a warning, and without --force the run stops here, before a key file is opened.
  if (!warnings.empty() && !args.Has("force")) {
    return Failure(kName,
                   "the wizard would refuse this package (see the warnings); use --force to pack it anyway");
  }

  PackageKey key{};
  std::string privateKey;
  // The || skips the private key when the package key cannot be read, so error keeps the message
  // of the file that failed first.
  if (!ReadPackageKeyFile(*keyFile, &key, &error) || !ReadTextFile(*privateKeyFile, &privateKey, &error)) {
    return Failure(kName, error);
  }
  const bool written = WritePpuPackageFile(*out, members, key, privateKey, &error);
  // The private key has done its work once the package is signed, so it is wiped whatever the
  // outcome. The package key is kept a little longer, because the check below needs it to decrypt.
  WipeMemory(privateKey.data(), privateKey.size());
  if (!written) {
    WipeMemory(key.data(), key.size());
    return Failure(kName, error);
  }
  if (const std::optional<std::string> publicKeyFile = args.Value("public-key")) {
    std::string publicKey;
    if (!ReadTextFile(*publicKeyFile, &publicKey, &error)) return Failure(kName, error);
    // The loader takes no keys as arguments, so they are set for the whole process first. main
    // clears them again after Run returns.
    SetPackageKeys(key, publicKey);
    // The loaded package is a temporary that goes away at the end of this statement, as only the
    // status matters. A package that fails here stays on disk, and the message says so.
    const PpuLoadStatus status = LoadPpuPackageDetailed(*out, std::make_unique<PpuPackage>().get());
    if (status != PpuLoadStatus::Accepted) {
      WipeMemory(key.data(), key.size());
      return Failure(kName, *out + " was written but does not load: " + PpuLoadStatusText(status));
    }
  }
  WipeMemory(key.data(), key.size());
  // Needs at least the catalog in members, or the subtraction would wrap around. Three members
  // print as "2 parts", two as "1 part".
  const size_t parts = members.size() - 1;  // the catalog is member 0
  std::printf("%s: %zu %s and the catalog, %ju bytes\n", out->c_str(), parts, parts == 1 ? "part" : "parts",
              static_cast<uintmax_t>(std::filesystem::file_size(*out)));
  return kExitOk;
}

}  // namespace

// PackCatalogOptions runs while the program's globals are being set up, before main, so it must
// not depend on globals of other source files that may not be ready yet.
const PpuCommand kPackCommand{kName,
                              "pack a catalog and parts into a signed package",
                              kHelp,
                              Run,
                              PackCatalogOptions(),
                              {"force", "no-ppu-header"}};
