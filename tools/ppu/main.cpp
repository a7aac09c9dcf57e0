// ppu: the package tool. Makes keys, download files and signed packages, and inspects
// and unpacks packages with the same reader the wizard uses.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PpuCommands.h"
#include "app/CommandLineScan.h"
#include "package/PackageKeys.h"

namespace {

// Picks a command by the first argument and runs it with the rest. main first answers the requests
// that need no command, such as the version and the help, then searches PpuCommandTable, the same
// table that PrintOverview lists. A command's own help request is caught before its run function
// is called, and its return value becomes the exit status after the package keys are cleared. An
// unknown name ends with status 2 and, where one is close enough, a suggestion.
void PrintOverview(FILE* out) {
  std::fprintf(out,
               "NAME\n"
               "    ppu - make, sign, inspect and unpack update packages (.ppu)\n\n"
               "SYNOPSIS\n"
               "    ppu COMMAND [OPTIONS] [ARGUMENTS]\n"
               "    ppu COMMAND --help\n"
               "    ppu --version | -V\n\n"
               "COMMANDS\n");
  for (const PpuCommand* c : PpuCommandTable()) std::fprintf(out, "    %-9s %s\n", c->name, c->summary);
  std::fprintf(out,
               "\nKEYS\n"
               "    --key FILE          the 32-byte package key (a regular file, mode 0600 or stricter,\n"
               "                        owned by you); it is never printed\n"
               "    --public-key FILE   the RSA-4096 public key (PEM) that verifies packages\n"
               "    --private-key FILE  the RSA-4096 private key (PEM) that signs packages\n\n"
               "EXIT STATUS\n"
               "    0 success, 1 failure or rejected package, 2 wrong command line\n");
}

// The search ends at "--", because what follows are plain arguments: in "ppu inspect -- --help"
// the last word is not a request for help.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  // For the package build: the completion bash-completion loads (not in the help).
  if (!all.empty() && all[0] == "--bash-completion") {
    std::fputs(PpuBashCompletionScript().c_str(), stdout);
    return kExitOk;
  }
  if (!all.empty() && (all[0] == "--version" || all[0] == "-V")) {
    std::printf("ppu %s\n", ZOZI_VERSION);
    return kExitOk;
  }
  if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
    // "ppu help pack" and "ppu --help pack" both print the help of pack. A second word that names
    // no command falls through to the general overview.
    if (all.size() >= 2) {
      for (const PpuCommand* c : PpuCommandTable()) {
        if (all[1] == c->name) {
          std::fputs(c->help, stdout);
          return kExitOk;
        }
      }
    }
    // Without arguments the overview is an error message, so it goes to stderr with status 2. When
    // asked for, it goes to stdout with status 0 and can be piped.
    PrintOverview(all.empty() ? stderr : stdout);
    return all.empty() ? kExitUsage : kExitOk;
  }
  for (const PpuCommand* c : PpuCommandTable()) {
    if (all[0] != c->name) continue;
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    // Tested before run, so help is available even when required options are missing.
    if (WantsHelp(rest)) {
      std::fputs(c->help, stdout);
      return kExitOk;
    }
    // The result is kept in a variable so that the keys can be cleared between the command's end
    // and the return.
    const int result = c->run(rest);
    ClearPackageKeys();
    return result;
  }
  std::vector<std::string> names;
  for (const PpuCommand* c : PpuCommandTable()) names.emplace_back(c->name);
  const std::string nearest = cmdline::NearestName(all[0], names);
  std::fprintf(stderr, "ppu: unknown command '%s'%s\nTry 'ppu --help'.\n", all[0].c_str(),
               nearest.empty() ? "" : (" (did you mean '" + nearest + "'?)").c_str());
  return kExitUsage;
}
