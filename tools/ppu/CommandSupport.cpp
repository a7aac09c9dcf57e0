/*
 * Gives the commands one way to report errors and to start up. ParseArgs and ConfigureKeysFromArgs
 * return true to go on; on false the message is already on stderr and `exitCode` holds the value
 * for the command to return.
 */
#include <cstdio>

#include "PpuCommands.h"
#include "package/PackageKeys.h"

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "ppu %s: %s\nTry 'ppu %s --help'.\n", command, message.c_str(), command);
  return kExitUsage;
}

int Failure(const char* command, const std::string& message) {
  std::fprintf(stderr, "ppu %s: %s\n", command, message.c_str());
  return kExitFailure;
}

bool ParseArgs(const char* command, const std::vector<std::string>& argv, const std::set<std::string>& valued,
               const std::set<std::string>& flags, Args* args, int* exitCode) {
  std::string error;
  if (args->Parse(argv, valued, flags, &error)) return true;
  *exitCode = UsageError(command, error);
  return false;
}

// Finds the two options only if the command declared them as valued in its earlier ParseArgs call.
bool ConfigureKeysFromArgs(const char* command, const Args& args, int* exitCode) {
  const std::optional<std::string> key = args.Value("key");
  const std::optional<std::string> publicKey = args.Value("public-key");
  if (!key || !publicKey) {
    *exitCode = UsageError(command, "--key FILE and --public-key FILE are needed");
    return false;
  }
  std::string error;
  if (ConfigurePackageKeys(*key, *publicKey, &error)) return true;
  *exitCode = Failure(command, error);
  return false;
}
