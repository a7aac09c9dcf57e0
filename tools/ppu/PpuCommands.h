#pragma once
// The commands of the package tool. Each has a man-page-like help text and a run
// function over its own arguments (the command name removed).
#include <set>
#include <string>
#include <vector>

#include "Args.h"

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the work failed, or a package was rejected
constexpr int kExitUsage = 2;    // wrong command line

struct PpuCommand {
  const char* name;
  const char* summary;
  const char* help;
  int (*run)(const std::vector<std::string>& args);
  // The options it takes, with a value and without: its parser and the shell completion
  // read the same lists.
  std::set<std::string> valued;
  std::set<std::string> flags;
};

// The commands in the order the overview lists them.
const std::vector<const PpuCommand*>& PpuCommandTable();
// The bash completion script, from the table.
std::string PpuBashCompletionScript();

extern const PpuCommand kKeygenCommand;
extern const PpuCommand kMkpartCommand;
extern const PpuCommand kPackCommand;
extern const PpuCommand kInspectCommand;
extern const PpuCommand kUnpackCommand;

// "ppu CMD: message" on stderr and the hint to --help; returns kExitUsage.
int UsageError(const char* command, const std::string& message);
// "ppu CMD: message" on stderr; returns kExitFailure.
int Failure(const char* command, const std::string& message);

// Parses the command's options; on error prints it and sets `exitCode`.
bool ParseArgs(const char* command, const std::vector<std::string>& argv, const std::set<std::string>& valued,
               const std::set<std::string>& flags, Args* args, int* exitCode);

// The package key (--key) and public key (--public-key) as settings of this process.
bool ConfigureKeysFromArgs(const char* command, const Args& args, int* exitCode);
