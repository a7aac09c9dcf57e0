#include "app/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "headless/CliExitCodes.h"
#include "headless/FleetReport.h"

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
    } else if (arg == "--version" || arg == "-V") {
      cmd.mode = CommandLine::Mode::Version;
    } else if (arg == "--cli") {
      cmd.mode = CommandLine::Mode::Cli;
    } else if (arg == "--list" || arg == "-l") {
      cmd.mode = CommandLine::Mode::List;
    } else if (arg == "--history") {
      cmd.mode = CommandLine::Mode::History;
    } else if (arg == "--json") {
      cmd.json = true;
    } else if (arg == "--quiet" || arg == "-q") {
      cmd.quiet = true;
    } else if (arg == "--support-report") {
      cmd.mode = CommandLine::Mode::SupportReport;
      if (!value(cmd.supportReport)) return false;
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
      std::string id;
      if (!value(id)) return false;
      cmd.devices.push_back(id);
      if (cmd.device.empty()) cmd.device = id;
    } else if (arg == "--all") {
      cmd.all = true;
    } else if (arg == "--model") {
      if (!value(cmd.model)) return false;
    } else if (arg == "--jobs") {
      std::string n;
      if (!value(n)) return false;
      char* end = nullptr;
      errno = 0;
      const long jobs = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end != '\0' || errno != 0 || jobs < 1 || jobs > 4096) {
        *error = "--jobs needs a whole number from 1 to 4096";
        return false;
      }
      cmd.jobs = static_cast<int>(jobs);
    } else if (arg == "--package") {
      if (!value(cmd.package)) return false;
    } else if (arg == "--backup") {
      if (!value(cmd.backup)) return false;
    } else if (arg == "--replace-backup") {
      cmd.replaceBackup = true;
    } else if (arg == "--no-backup-ok") {
      cmd.noBackupOk = true;
    } else if (arg == "--no-history-ok") {
      cmd.noHistoryOk = true;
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
  if (cmd.quiet && cmd.mode != CommandLine::Mode::Cli) {
    *error = "--quiet goes with --cli";
    return false;
  }
  const bool several = cmd.all || cmd.devices.size() > 1;
  if ((several || !cmd.model.empty() || cmd.jobs != 0) &&
      (cmd.mode != CommandLine::Mode::Cli || !cmd.resetTerminal.empty())) {
    *error = "--all, --model, --jobs and several --device go with --cli --package FILE";
    return false;
  }
  if (cmd.all && !cmd.devices.empty()) {
    *error = "--all and --device exclude each other";
    return false;
  }
  if (!cmd.model.empty() && !cmd.all) {
    *error = "--model goes with --all";
    return false;
  }
  if (cmd.mode == CommandLine::Mode::Cli && cmd.resetTerminal.empty() &&
      ((cmd.device.empty() && !cmd.all) || cmd.package.empty())) {
    *error = "--cli needs --device ID (or --all) and --package FILE";
    return false;
  }
  return true;
}

const char* UsageText() {
  static const std::string text =
      std::string(
          "Usage:\n"
          "  zozi-upgrade [--settings FILE] [--backend sim|usb] [--simulation FILE]\n"
          "      the wizard in a window\n"
          "  zozi-upgrade --cli --device ID --package FILE [--backup FILE [--replace-backup]\n"
          "               [--no-backup-ok]] [--no-history-ok] [--json] [--quiet] [--settings FILE]\n"
          "               [--backend sim|usb] [--simulation FILE]\n"
          "      the same wizard without a window, answering as a user who confirms; with\n"
          "      --quiet (-q) only problems and the result line are printed;\n"
          "      with --backup the terminal's image before part 1 goes to FILE, before each\n"
          "      further part to a free name beside it (name-2.ext, name-3.ext, ...); each is named\n"
          "      once it is complete. An existing FILE is refused unless --replace-backup is given;\n"
          "      a terminal that cannot upload its image is not installed unless --no-backup-ok is\n"
          "      given; no terminal is written to while the installation history cannot record\n"
          "      it, unless --no-history-ok is given\n"
          "  zozi-upgrade --cli --package FILE (--device ID --device ID ... | --all [--model N])\n"
          "               [--jobs N] [--backup PATTERN [--replace-backup] [--no-backup-ok]] [--json]\n"
          "               [--quiet] [--settings FILE] [--backend sim|usb]\n"
          "      several terminals at once, one run per terminal (--all: every attached terminal in\n"
          "      run-time mode); --jobs bounds how many run at once; {id} in the backup pattern\n"
          "      becomes each terminal's ID (backups/{id}.bak); a table of the results ends the run\n"
          "      (with --quiet only the problems and that table are printed)\n"
          "  zozi-upgrade --cli --reset-terminal ID [--json] [--settings FILE] [--backend sim|usb]\n"
          "      returns a terminal left in DFU mode (an interrupted installation) to run-time mode\n"
          "  zozi-upgrade --list | -l [--json] [--settings FILE] [--backend sim|usb] [--simulation FILE]\n"
          "      the attached terminals: ID, model, versions, mode, whether a backup can be made,\n"
          "      and whether the terminal can be opened at all (and what to do when not)\n"
          "  zozi-upgrade --history [--json]\n"
          "      every installation attempt, newest first\n"
          "  zozi-upgrade --script FILE [--transcript FILE]\n"
          "      plays a scenario against simulated terminals in virtual time\n"
          "  zozi-upgrade --support-report FILE [--settings FILE] [--backend sim|usb]\n"
          "      writes one file for the maker's support: versions, system, settings, the checks\n"
          "      of the keys, the attached terminals, the last attempts and the last run's log;\n"
          "      no key's content is in it; when the device backend cannot be started the report\n"
          "      says why instead of listing terminals, and the run ends with exit code 8\n"
          "  zozi-upgrade --help | --version | -V\n"
          "\n"
          "Progress goes to standard output (a bar on a terminal, a line per 10 % or per second\n"
          "otherwise), messages about problems to standard error; --json prints one JSON object\n"
          "per event instead. Ctrl-C before the installation starts ends at once; while a part is\n"
          "written, the run stops once that part has ended.\n"
          "\n") +
      CliExitCodeTable() + FleetExitOrderText();
  return text.c_str();
}
