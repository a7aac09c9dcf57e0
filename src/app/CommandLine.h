#pragma once
// The command line of zozi-upgrade: one table of options that reads the command line,
// writes the help and the shell completion, and builds each fleet run's command line.
#include <string>
#include <utility>
#include <vector>

#include "texts/Trilingual.h"

struct CommandLine {
  enum class Mode {
    Window,
    Cli,
    List,
    History,
    Script,
    Help,
    Version,
    SupportReport,
    Completion
  } mode = Mode::Window;
  std::string settingsFile;
  std::string backend;               // overrides DeviceBackend
  std::string simulationFile;        // overrides SimulationFile
  std::string device;                // --cli: terminal ID (the first --device)
  std::vector<std::string> devices;  // --cli: every --device, in order
  bool all = false;                  // --cli --all: every attached terminal in run-time mode;
                                     // --history --all: every attempt
  std::string model;                 // --cli --all --model N: only terminals of that model
  int jobs = 0;                      // --cli --jobs N: at most N installations at once (0: all)
  std::string package;               // --cli: package file
  std::string backup;                // --cli: backup file (optional)
  bool replaceBackup = false;        // --cli: an existing --backup file may be replaced
  bool noHistoryOk = false;          // install even when the installation history cannot record it
  bool noBackupOk = false;           // --cli: install without a backup when the terminal cannot upload
  long limit = 0;                    // --history --limit N: the newest N (0: the default)
  std::string terminal;              // --history --terminal ID: only this terminal's attempts
  std::string since;                 // --history --since DATE: begun then or later (UTC time text)
  bool json = false;                 // --cli, --list, --history: JSON output
  bool quiet = false;                // --cli: only problems and the result line
  std::string supportReport;         // --support-report FILE
  std::string resetTerminal;         // --reset-terminal ID: back to run-time mode
  std::string script;                // --script FILE
  std::string transcript;            // --transcript FILE (default: standard output)
  std::string language;              // --language de|fr|en: overrides the system's language
  bool noMachineWarnings = false;    // a fleet's run: the parent said the machine's warnings
  bool check = false;                // --check: the installation's checks only, nothing written

  struct Option;
  // Every option as given (Qt's own options aside), in order, with its value.
  std::vector<std::pair<const Option*, std::string>> given;
  std::string via;  // --via window: a run the window for several terminals started

  // Several terminals in the window (--all or several --device without --cli).
  bool FleetWindow() const { return mode == Mode::Window && (all || devices.size() > 1); }

  // Several terminals (more than one --device, or --all): one --cli run per terminal.
  bool Fleet() const {
    return mode == Mode::Cli && !check && resetTerminal.empty() && (all || devices.size() > 1);
  }
};

// Whether an option reaches the run of each terminal of a fleet.
enum class ChildUse {
  Parent,       // only the run that starts the others (--all, --jobs, --quiet, the modes)
  PerTerminal,  // set by the parent for each terminal (--device, --backup, --package)
  Passed,       // handed on as given (settings, backend, what the technician allowed)
};

struct CommandLine::Option {
  const char* name;       // "device" for --device
  char shortName;         // 'l' for -l, 0 for none
  const char* valueName;  // "ID", "FILE"; nullptr for a flag
  ChildUse child;
  texts::Trilingual help;  // one sentence for --help
  // Stores the value; false with `error` when it is not one the option takes.
  bool (*apply)(CommandLine& cmd, const std::string& value, std::string* error);
  const char* choices = nullptr;  // the values a completion offers ("sim usb"), or none
  bool hidden = false;            // left out of the help (build helpers)
};

const std::vector<CommandLine::Option>& CommandLineOptions();

// False with `error` for an unknown option, a missing value or options that do not go together.
bool ParseCommandLine(int argc, char** argv, CommandLine& cmd, std::string* error);

// The options a fleet hands to each terminal's run: every given option marked Passed.
std::vector<std::string> ChildArguments(const CommandLine& cmd);

// --help in the language given; the option list comes from the table.
std::string UsageText(texts::Language language);
// The bash completion script, from the table.
std::string BashCompletionScript();
