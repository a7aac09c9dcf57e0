// ppu pack: a catalog and parts into an encrypted, signed package.
#include <cstdio>
#include <filesystem>
#include <map>

#include "FileIo.h"
#include "PackCatalog.h"
#include "PpuCommands.h"
#include "package/PackageLoader.h"
#include "package/PackageWriter.h"

namespace {

constexpr const char* kName = "pack";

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
    "    --force                      replace FILE.ppu when it exists\n"
    "    --catalog FILE               a ready catalog (JSON); parts follow as arguments\n"
    "    --pretreatment, --bootloader, --firmware PART\n"
    "                                 a part of that type (repeatable)\n"
    "    --terminal-type T            \"Terminal type\", e.g. 0x0710\n"
    "    --catalog-version V          \"Catalog version\" (default 2)\n"
    "    --ppu-header-version V       \"PPU Header version\" (default 1)\n"
    "    --no-ppu-header              \"DFU files have PPU header\": false (default true)\n"
    "    --company, --subject TEXT    \"Overview\" texts\n"
    "    --firmware-supported V       a \"Firmware supported versions\" entry (repeatable)\n"
    "    --bootloader-supported V     a \"Bootloader supported versions\" entry (repeatable)\n"
    "    --alternate-pretreatment V   an \"Alternate pretreatment for bootloader\" entry\n\n"
    "EXIT STATUS\n"
    "    0 package written, 1 failure, 2 wrong command line\n\n"
    "EXAMPLE\n"
    "    ppu pack --out update.ppu --key keys/package.key --private-key keys/private.pem \\\n"
    "             --public-key keys/public.pem --terminal-type 0x0710 \\\n"
    "             --firmware-supported 1.2.3 --firmware FW.BIN\n";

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
  std::printf("%s: %zu members, %ju bytes\n", out->c_str(), members.size(),
              static_cast<uintmax_t>(std::filesystem::file_size(*out)));
  return kExitOk;
}

}  // namespace

const PpuCommand kPackCommand{kName, "pack a catalog and parts into a signed package", kHelp, Run};
