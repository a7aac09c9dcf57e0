// ppu mkpart: a download file with a part header, a payload and a DFU suffix.
#include <cstdio>

#include "FileIo.h"
#include "InstallTargets.h"
#include "PpuCommands.h"
#include "VersionOptions.h"
#include "package/PartBuilder.h"

namespace {

// Turns the command line into a PartSpec, builds the whole download file in memory, checks it and
// writes it last. Each step in Run feeds the next: the parsed options fill the spec, a payload
// file may be added to it, and the built bytes go both to the acceptance check and to the output
// file. Because writing is the final step, an earlier return leaves the output path as it was.
// Mistakes in the options end with status 2, unreadable files and refused parts with status 1.
constexpr const char* kName = "mkpart";

constexpr const char* kHelp =
    "NAME\n"
    "    ppu mkpart - make a download file (part) for an update package\n\n"
    "SYNOPSIS\n"
    "    ppu mkpart --out FILE [--header versioned|older] [--kind 1|2] [--place 224|352]\n"
    "               [--fw-version V] [--loader-version V] [--device-number N] [--target N]...\n"
    "               [--descriptor TEXT] [--payload FILE | --payload-size SIZE [--seed N]]\n"
    "               [--bcd-device W] [--id-product W] [--id-vendor W] [--force]\n\n"
    "DESCRIPTION\n"
    "    Writes a download file: a 1024-byte part header, the payload and the 16-byte DFU\n"
    "    file suffix (bcdDevice, idProduct, idVendor, bcdDFU 0x0100, \"UFD\", 16, CRC), which\n"
    "    dfu-suffix -c accepts.\n"
    "    A versioned header (the default) carries three-part versions: kind 1 places the\n"
    "    loader, firmware, device number and target list at 348, 352, 388 and 392; kind 2 at\n"
    "    604, 608, 644 and 648. An older header carries BCD words for firmware and loader at\n"
    "    224 (place 224) or 352 (place 352). The descriptor is written at 528, followed by\n"
    "    \"(\"; a descriptor containing \"cross\" marks a cross-certificate list, e.g.\n"
    "    \"Cross cert list V1.2.3 pu\".\n"
    "    The part is checked as the wizard checks the firmware part of a package before it\n"
    "    starts it: without a cross-certificate list, with an older header, or with device\n"
    "    number 0 (no --device-number) no terminal would accept it, and mkpart says why and\n"
    "    writes nothing unless --force is given.\n\n"
    "OPTIONS\n"
    "    --out FILE            the download file to write\n"
    "    --header FORM         versioned (default) or older\n"
    "    --kind K              kind of a versioned header: 1 or 2 (default 2)\n"
    "    --place P             where an older header keeps its versions: 224 (default) or 352\n"
    "    --fw-version V        firmware version: MAJOR.MINOR.BUILD (versioned, each 0-255) or\n"
    "                          MAJOR.MINOR (older, each 0-99, stored as BCD: 3.12 is 0x0312)\n"
    "    --loader-version V    loader version, same forms (default: none, 0)\n"
    "    --device-number N     device number of a versioned header (decimal or 0x...)\n"
    "    --target N            a target list value, up to 8 times (none may be 0)\n"
    "    --descriptor TEXT     descriptor text, at most 62 characters, without \"(\"\n"
    "    --payload FILE        the payload bytes\n"
    "    --payload-size SIZE   generated payload of SIZE bytes (suffix K or M allowed)\n"
    "    --seed N              seed of the generated payload (default 1)\n"
    "    --bcd-device W        bcdDevice of the suffix (default: the firmware version as a BCD\n"
    "                          word, MAJOR.MINOR of a versioned header when both are below\n"
    "                          100, else 0xFFFF)\n"
    "    --id-product W        idProduct of the suffix (default 0xFFFF = any)\n"
    "    --id-vendor W         idVendor of the suffix (default 0xFFFF = any)\n"
    "    --force               replace FILE when it exists, and make even a part that no\n"
    "                          terminal would accept\n\n"
    "EXIT STATUS\n"
    "    0 file written, 1 failure, 2 wrong command line\n\n"
    "EXAMPLES\n"
    "    ppu mkpart --out crosscert.bin --fw-version 4.7.1 --device-number 12345 \\\n"
    "               --descriptor \"Cross cert list V1.2.3 pu\" --payload-size 64K --id-vendor 0x2AB7\n"
    "    ppu mkpart --out OLD.BIN --header older --place 352 --fw-version 3.12 --loader-version 1.5 \\\n"
    "               --force\n"
    "    (no terminal in run-time mode would take this part: without --force mkpart says why\n"
    "    and writes nothing)\n";

int Run(const std::vector<std::string>& argv) {
  Args args;
  int exitCode = 0;
  // ParseArgs has printed its own message and set exitCode when it returns false, so nothing more
  // is said here.
  if (!ParseArgs(kName, argv, kMkpartCommand.valued, kMkpartCommand.flags, &args, &exitCode)) {
    return exitCode;
  }
  if (!args.Positional().empty()) return UsageError(kName, "unexpected argument " + args.Positional()[0]);
  const std::optional<std::string> out = args.Value("out");
  if (!out) return UsageError(kName, "--out FILE is needed");
  PartSpec spec;
  std::string error;
  // This fills everything but a payload read from a file. Its errors concern what was typed, hence
  // a usage error.
  if (!SpecFromOptions(args, &spec, &error)) return UsageError(kName, error);
  // Without --payload the spec stays as SpecFromOptions left it. The clash with --payload-size is
  // tested before the file is opened, so the wrong combination gives status 2 even when the file
  // cannot be read.
  if (const std::optional<std::string> payload = args.Value("payload")) {
    if (args.Has("payload-size")) return UsageError(kName, "give --payload or --payload-size, not both");
    if (!ReadWholeFile(*payload, &spec.payload, &error)) return Failure(kName, error);
  }
  std::vector<uint8_t> file;
  // A spec that cannot be built also counts as a wrong command line, since its values came from
  // there. By the layout in the help text, a payload of 100 bytes gives 1024 + 100 + 16 = 1140
  // bytes, and that total is what the last message prints.
  if (!BuildDownloadFile(spec, &file, &error)) return UsageError(kName, error);
  // A part no terminal would take is refused here, not by the wizard at the technician's desk.
  const std::vector<std::string> problems = LonePartProblems({*out, "Firmware", file.data(), file.size()});
  // The part was judged as a lone part of type "Firmware". Each problem is printed before the
  // decision below, so a run with --force still shows what is wrong with the part it makes.
  for (const std::string& problem : problems)
    std::fprintf(stderr, "ppu mkpart: warning: %s\n", problem.c_str());
  // Both conditions are needed: a part without problems passes with or without --force. A
  // versioned part made without --device-number has device number 0, which the help text lists as
  // a problem, so the run ends here with status 1 and no file.
  if (!problems.empty() && !args.Has("force"))
    return Failure(kName,
                   "no terminal would accept this part (see the warnings); use --force to make it anyway");
  // Here --force has its second meaning, replacing an existing file. Someone who gives it to get
  // past the warnings therefore also allows the overwrite.
  if (!WriteNewFile(*out, file.data(), file.size(), 0644, args.Has("force"), &error))
    return Failure(kName, error);
  std::printf("%s: %zu bytes\n", out->c_str(), file.size());
  return kExitOk;
}

}  // namespace

// ParseArgs and the shell completion both read these two sets, so a new option has to be added
// here as well as to kHelp and to the code that reads its value. The set before the last holds
// options with a value, the last one plain flags.
const PpuCommand kMkpartCommand{
    kName,
    "make a download file with part header and DFU suffix",
    kHelp,
    Run,
    {"out", "header", "kind", "place", "fw-version", "loader-version", "device-number", "target",
     "descriptor", "payload", "payload-size", "seed", "bcd-device", "id-product", "id-vendor"},
    {"force"}};
