#pragma once
// The command line of zozi-upgrade.
#include <string>
#include <vector>

struct CommandLine {
  enum class Mode { Window, Cli, List, History, Script, Help, Version, SupportReport } mode = Mode::Window;
  std::string settingsFile;
  std::string backend;               // overrides DeviceBackend
  std::string simulationFile;        // overrides SimulationFile
  std::string device;                // --cli: terminal ID (the first --device)
  std::vector<std::string> devices;  // --cli: every --device, in order
  bool all = false;                  // --cli --all: every attached terminal in run-time mode
  std::string model;                 // --cli --all --model N: only terminals of that model
  int jobs = 0;                      // --cli --jobs N: at most N installations at once (0: all)
  std::string package;               // --cli: package file
  std::string backup;                // --cli: backup file (optional)
  bool replaceBackup = false;        // --cli: an existing --backup file may be replaced
  bool noHistoryOk = false;          // install even when the installation history cannot record it
  bool noBackupOk = false;           // --cli: install without a backup when the terminal cannot upload
  bool json = false;                 // --cli, --list, --history: JSON output
  bool quiet = false;                // --cli: only problems and the result line
  std::string supportReport;         // --support-report FILE
  std::string resetTerminal;         // --cli --reset-terminal ID: back to run-time mode
  std::string script;                // --script FILE
  std::string transcript;            // --transcript FILE (default: standard output)

  // Several terminals (more than one --device, or --all): one --cli run per terminal.
  bool Fleet() const { return mode == Mode::Cli && resetTerminal.empty() && (all || devices.size() > 1); }
};

// False with `error` for an unknown option or a missing value.
bool ParseCommandLine(int argc, char** argv, CommandLine& cmd, std::string* error);

const char* UsageText();
