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

namespace {

constexpr const char* kName = "pack";

// The terminal type and the parts as the catalog member names them.
PackageFacts FactsOfMembers(const std::vector<PpuMemberSource>& members) {
  PackageFacts facts;
  if (members.empty()) return facts;
  const nlohmann::json catalog =
      nlohmann::json::parse(members[0].data.begin(), members[0].data.end(), nullptr, false);
  if (catalog.is_object()) {
    const nlohmann::json& terminal = catalog.value("Terminal information", nlohmann::json::object());
    if (terminal.is_object() && terminal.contains("Terminal type") && terminal["Terminal type"].is_string())
      facts.terminalType = terminal["Terminal type"].get<std::string>();
  }
  for (size_t i = 1; i < members.size(); ++i) {
    std::string name = members[i].name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".enc") == 0) name.resize(name.size() - 4);
    facts.parts.push_back({name, std::string(), members[i].data.data(), members[i].data.size()});
  }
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
  if (!ParseArgs(kName, argv, PackCatalogOptions(), {"force", "no-ppu-header"}, &args, &exitCode))
    return exitCode;
  const std::optional<std::string> out = args.Value("out");
  const std::optional<std::string> keyFile = args.Value("key");
  const std::optional<std::string> privateKeyFile = args.Value("private-key");
  if (!out || !keyFile || !privateKeyFile)
    return UsageError(kName, "--out, --key and --private-key are needed");
  if (!args.Has("force") && std::filesystem::exists(*out)) {
    return Failure(kName, *out + ": exists already (use --force to replace it)");
  }
  std::vector<PpuMemberSource> members;
  std::string error;
  const CatalogResult catalog = MembersFromArgs(args, &members, &error);
  if (catalog == CatalogResult::UsageError) return UsageError(kName, error);
  if (catalog == CatalogResult::Failed) return Failure(kName, error);
  // A package the wizard would refuse on every terminal is packed only on purpose.
  const std::vector<std::string> warnings = PackWarnings(FactsOfMembers(members));
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "ppu pack: warning: %s\n", warning.c_str());
  if (!warnings.empty() && !args.Has("force")) {
    return Failure(kName,
                   "the wizard would refuse this package (see the warnings); use --force to pack it anyway");
  }

  PackageKey key{};
  std::string privateKey;
  if (!ReadPackageKeyFile(*keyFile, &key, &error) || !ReadTextFile(*privateKeyFile, &privateKey, &error)) {
    return Failure(kName, error);
  }
  const bool written = WritePpuPackageFile(*out, members, key, privateKey, &error);
  WipeMemory(privateKey.data(), privateKey.size());
  if (!written) {
    WipeMemory(key.data(), key.size());
    return Failure(kName, error);
  }
  if (const std::optional<std::string> publicKeyFile = args.Value("public-key")) {
    std::string publicKey;
    if (!ReadTextFile(*publicKeyFile, &publicKey, &error)) return Failure(kName, error);
    SetPackageKeys(key, publicKey);
    const PpuLoadStatus status = LoadPpuPackageDetailed(*out, std::make_unique<PpuPackage>().get());
    if (status != PpuLoadStatus::Accepted) {
      WipeMemory(key.data(), key.size());
      return Failure(kName, *out + " was written but does not load: " + PpuLoadStatusText(status));
    }
  }
  WipeMemory(key.data(), key.size());
  const size_t parts = members.size() - 1;  // the catalog is member 0
  std::printf("%s: %zu %s and the catalog, %ju bytes\n", out->c_str(), parts, parts == 1 ? "part" : "parts",
              static_cast<uintmax_t>(std::filesystem::file_size(*out)));
  return kExitOk;
}

}  // namespace

const PpuCommand kPackCommand{kName, "pack a catalog and parts into a signed package", kHelp, Run};
