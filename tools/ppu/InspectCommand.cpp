// ppu inspect: verify a package and show its catalog, installation list and parts.
#include <cstdio>

#include "InspectReport.h"
#include "PpuCommands.h"
#include "base/PrintableText.h"
#include "package/PackageLoader.h"

namespace {

constexpr const char* kName = "inspect";

constexpr const char* kHelp =
    "NAME\n"
    "    ppu inspect - verify an update package and show what it holds\n\n"
    "SYNOPSIS\n"
    "    ppu inspect --key FILE --public-key FILE [--json] PACKAGE.ppu\n\n"
    "DESCRIPTION\n"
    "    Loads the package exactly as the wizard does: verifies its signature with the\n"
    "    public key, decrypts every member with the package key and the IV of the package's\n"
    "    file name, and reads the catalog. For an accepted package it prints the catalog,\n"
    "    the installation list in its order (pretreatment, bootloader, firmware files), and\n"
    "    for each part its header form, firmware and loader versions, device number,\n"
    "    targets, descriptor and DFU suffix.\n"
    "    A rejected package is named with its reason: bad signature, wrong package key (the\n"
    "    catalog does not decrypt), wrong file name (the package was renamed: only the\n"
    "    catalog's first 16 bytes are garbled), a catalog that is not valid JSON (with the\n"
    "    line, column and message of the JSON parser), a bad catalog, or a missing member.\n"
    "    Catalog members whose JSON type is not the format's (a \"File list\" written as a\n"
    "    text, a version as a number) are named: the reader passes over them.\n\n"
    "OPTIONS\n"
    "    --key FILE          the 32-byte package key (mode 0600, owned by you)\n"
    "    --public-key FILE   the RSA-4096 public key (PEM)\n"
    "    --json              print one JSON object instead of text (also for a rejection)\n\n"
    "EXIT STATUS\n"
    "    0 package read and shown (\"Accepted\" then says whether the wizard's checks before\n"
    "    each part let any terminal take it), 1 package rejected or keys unusable, 2 wrong\n"
    "    command line\n\n"
    "EXAMPLE\n"
    "    ppu inspect --key keys/package.key --public-key keys/public.pem update.ppu\n";

// Texts of a package (catalog texts, member names, the path) need not be UTF-8: such bytes
// are shown as U+FFFD rather than ending the tool.
std::string Dump(const nlohmann::ordered_json& report) {
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int Run(const std::vector<std::string>& argv) {
  Args args;
  int exitCode = 0;
  // On false the command is over, and Run returns whatever exitCode then holds.
  if (!ParseArgs(kName, argv, kInspectCommand.valued, kInspectCommand.flags, &args, &exitCode))
    return exitCode;
  // Tested before the keys are configured, so a command line with no package, or with two, is
  // refused without looking at the key options.
  if (args.Positional().size() != 1) return UsageError(kName, "name one package file");
  const std::string& path = args.Positional()[0];
  // Must come before the load, which is handed no keys of its own.
  if (!ConfigureKeysFromArgs(kName, args, &exitCode)) return exitCode;
  const bool json = args.Has("json");
  auto package = std::make_unique<PpuPackage>();
  PpuCatalogError catalogError;
  // suffixCrcs asks the load for the CRC of each part, which the report later compares with the
  // one stored in the DFU suffix. The package is passed as a pointer and is read below even after
  // a rejection.
  const PpuLoadStatus status =
      LoadPpuPackageDetailed(path, package.get(), &catalogError, {.suffixCrcs = true});
  if (status != PpuLoadStatus::Accepted) {
    // The parser's message may quote a byte of the catalog as it stands.
    const std::string reason = texts::PrintableText(PpuLoadStatusText(status, catalogError));
    // A catalog that was read may say why: a member of another type passed over.
    const nlohmann::ordered_json ignored = CatalogIgnoredReport(*package);
    // With --json the rejection is printed as an object on stdout, and Failure below still runs,
    // so the exit status is the same with and without the option.
    if (json) {
      nlohmann::ordered_json report{{"file", path}, {"accepted", false}, {"reason", reason}};
      // Only a JSON syntax error has a position, so line and column are left out for every other
      // reason.
      if (status == PpuLoadStatus::CatalogNotJson) {
        report["catalogError"] = {{"line", catalogError.line},
                                  {"column", catalogError.column},
                                  {"message", texts::PrintableText(catalogError.message)}};
      }
      if (!ignored.empty()) report["catalogIgnored"] = ignored;
      std::printf("%s\n", Dump(report).c_str());
    }
    // The rendered notes end in a newline, which the substr below drops. The test for empty comes
    // first because size() - 1 would wrap around on an empty string.
    const std::string why = RenderCatalogIgnored(ignored);
    return Failure(kName,
                   path + " rejected: " + reason + (why.empty() ? "" : "\n" + why.substr(0, why.size() - 1)));
  }
  // A package that no terminal takes also comes this way and ends with kExitOk: the report's
  // "accepted" tells the difference, not the exit status.
  const nlohmann::ordered_json report = InspectReport(path, *package);
  // Both temporary strings live until the end of the full expression, so the pointers stay valid
  // during fputs. The text form brings its own final newline; the JSON form gets one here.
  std::fputs(json ? (Dump(report) + "\n").c_str() : RenderInspectText(report).c_str(), stdout);
  return kExitOk;
}

}  // namespace

// The two lists are the valued options and the flags: Run parses with them and the completion
// script is written from them. A namespace-level const is local to its file unless an extern
// declaration came before, so the header must stay included.
const PpuCommand kInspectCommand{
    kName, "verify a package and show its catalog and parts", kHelp, Run, {"key", "public-key"}, {"json"}};
