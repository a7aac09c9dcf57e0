#include "app/CommandLine.h"

#include <cstring>

bool ParseCommandLine(int argc, char** argv, CommandLine& cmd, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      cmd.mode = CommandLine::Mode::Help;
    } else if (arg == "--version") {
      cmd.mode = CommandLine::Mode::Version;
    } else if (arg == "--cli") {
      cmd.mode = CommandLine::Mode::Cli;
    } else if (arg == "--json") {
      cmd.json = true;
    } else if (arg == "--script") {
      cmd.mode = CommandLine::Mode::Script;
      if (!value(cmd.script)) return false;
    } else if (arg == "--transcript") {
      if (!value(cmd.transcript)) return false;
    } else if (arg == "--settings") {
      if (!value(cmd.settingsFile)) return false;
    } else if (arg == "--backend") {
      if (!value(cmd.backend)) return false;
    } else if (arg == "--simulation") {
      if (!value(cmd.simulationFile)) return false;
    } else if (arg == "--device") {
      if (!value(cmd.device)) return false;
    } else if (arg == "--package") {
      if (!value(cmd.package)) return false;
    } else if (arg == "--backup") {
      if (!value(cmd.backup)) return false;
    } else if (arg == "--reset-terminal") {
      if (!value(cmd.resetTerminal)) return false;
    } else if (std::strncmp(argv[i], "-platform", 9) == 0 || std::strncmp(argv[i], "-style", 6) == 0) {
      ++i;  // Qt's own options, handled by the window toolkit
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (!cmd.resetTerminal.empty() && cmd.mode != CommandLine::Mode::Cli) {
    *error = "--reset-terminal goes with --cli";
    return false;
  }
  if (cmd.mode == CommandLine::Mode::Cli && cmd.resetTerminal.empty() &&
      (cmd.device.empty() || cmd.package.empty())) {
    *error = "--cli needs --device ID and --package FILE";
    return false;
  }
  return true;
}

const char* UsageText() {
  return "Usage:\n"
         "  zozi-upgrade [--settings FILE] [--backend sim|usb] [--simulation FILE]\n"
         "      the wizard in a window\n"
         "  zozi-upgrade --cli --device ID --package FILE [--backup FILE] [--json]\n"
         "               [--settings FILE] [--backend sim|usb] [--simulation FILE]\n"
         "      the same wizard without a window, answering as a user who confirms\n"
         "  zozi-upgrade --cli --reset-terminal ID [--json] [--settings FILE] [--backend sim|usb]\n"
         "      returns a terminal left in DFU mode (an interrupted installation) to run-time mode\n"
         "  zozi-upgrade --script FILE [--transcript FILE]\n"
         "      plays a scenario against simulated terminals in virtual time\n"
         "  zozi-upgrade --help | --version\n"
         "\n"
         "Exit codes of --cli: 0 installed and verified, 1 installation failed,\n"
         "2 installed but the versions could not be verified, 3 not started\n"
         "(usage, settings, package rejected, terminal not found, cancelled).\n"
         "Exit codes of --reset-terminal: 0 in run-time mode, 1 it could not be returned,\n"
         "3 terminal not found.\n";
}
