// ppu keygen: a fresh RSA-4096 key pair and package key.
#include <cstdio>
#include <filesystem>

#include "FileIo.h"
#include "PpuCommands.h"
#include "package/PackageSignature.h"

namespace {

// Makes a key pair and a package key in memory and writes them as three files into one folder. Run
// does all the work and is reached through the kKeygenCommand record at the end, whose option sets
// it also hands to ParseArgs. The quick checks on arguments and existing files come before the
// slow key generation. Once the three writes have been tried, the secret buffers are wiped, and
// only then is the outcome reported.
constexpr const char* kName = "keygen";

constexpr const char* kHelp =
    "NAME\n"
    "    ppu keygen - make the keys for signing and encrypting update packages\n\n"
    "SYNOPSIS\n"
    "    ppu keygen --out-dir DIR [--force]\n\n"
    "DESCRIPTION\n"
    "    Makes a fresh RSA-4096 key pair and a random 32-byte package key and writes them\n"
    "    into DIR (created when missing):\n"
    "      package.key   the package key, mode 0600: encrypts and decrypts package members\n"
    "      private.pem   the private key (PKCS#8 PEM, unencrypted), mode 0600: signs packages\n"
    "      public.pem    the public key (PEM, 800 characters), mode 0644: verifies packages\n"
    "    Give the wizard package.key and public.pem (settings PackageKeyFile and\n"
    "    PackagePublicKeyFile); keep private.pem with whoever builds packages.\n"
    "    No key is ever printed. Generating the RSA-4096 key takes several seconds\n"
    "    (about five on an ordinary office computer).\n\n"
    "OPTIONS\n"
    "    --out-dir DIR   folder for the three files\n"
    "    --force         replace files that exist already (otherwise they are kept and the\n"
    "                    command fails)\n\n"
    "EXIT STATUS\n"
    "    0 keys written, 1 failure, 2 wrong command line\n\n"
    "EXAMPLE\n"
    "    ppu keygen --out-dir keys\n";

int Run(const std::vector<std::string>& argv) {
  Args args;
  int exitCode = 0;
  if (!ParseArgs(kName, argv, kKeygenCommand.valued, kKeygenCommand.flags, &args, &exitCode)) return exitCode;
  if (!args.Positional().empty()) return UsageError(kName, "unexpected argument " + args.Positional()[0]);
  const std::optional<std::string> dir = args.Value("out-dir");
  if (!dir) return UsageError(kName, "--out-dir DIR is needed");
  const bool force = args.Has("force");

  // With an error_code the call reports trouble in ec instead of throwing. A folder that exists
  // already is no error, so a second run into the same DIR gets as far as the file check below.
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return Failure(kName, *dir + ": " + ec.message());
  const std::filesystem::path base(*dir);
  // Checked ahead of the generation, so a clash costs no waiting and stops the run before the
  // first of the three files is touched.
  if (!force) {
    for (const char* file : {"package.key", "private.pem", "public.pem"}) {
      if (std::filesystem::exists(base / file)) {
        return Failure(kName, (base / file).string() + ": exists already (use --force to replace it)");
      }
    }
  }

  std::fprintf(stderr, "ppu keygen: generating an RSA-4096 key pair...\n");
  RsaKeyPair pair;
  std::string error;
  if (!GenerateRsaKeyPair(kPackageKeyBits, &pair, &error)) return Failure(kName, error);
  PackageKey key{};
  if (!GeneratePackageKey(&key)) return Failure(kName, "no random bytes for the package key");
  // The && chain stops at the first failed write, so error holds the message of that file and the
  // later ones are not tried.
  const bool written =
      WriteNewFile((base / "package.key").string(), key.data(), key.size(), 0600, force, &error) &&
      WriteNewFile((base / "private.pem").string(),
                   reinterpret_cast<const uint8_t*>(pair.privateKeyPem.data()), pair.privateKeyPem.size(),
                   0600, force, &error) &&
      WriteNewFile((base / "public.pem").string(), reinterpret_cast<const uint8_t*>(pair.publicKeyPem.data()),
                   pair.publicKeyPem.size(), 0644, force, &error);
  // Wiped before written is tested, so a failed write clears the secrets as well. The public key
  // is no secret and is left alone.
  WipeMemory(key.data(), key.size());
  WipeMemory(pair.privateKeyPem.data(), pair.privateKeyPem.size());
  if (!written) return Failure(kName, error);
  for (const char* file : {"package.key", "private.pem", "public.pem"}) {
    std::printf("%s\n", (base / file).string().c_str());
  }
  return kExitOk;
}

}  // namespace

// The values follow the field order of PpuCommand: name, summary, help, run, valued, flags. Run
// can use this object above its definition because PpuCommands.h declares it extern.
const PpuCommand kKeygenCommand{
    kName, "make an RSA-4096 key pair and a package key", kHelp, Run, {"out-dir"}, {"force"}};
