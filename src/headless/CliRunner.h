#pragma once
// Runs the wizard unattended: picks the terminal and the package the user named, answers
// every notice as a user who confirms, and follows the installation to its end.
#include <cstdio>
#include <string>

#include "device/Clock.h"
#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

struct CliOptions {
  std::string device;
  std::string package;
  std::string backup;
  bool json = false;
};

// Exit codes.
constexpr int kCliSuccess = 0;
constexpr int kCliFailed = 1;
constexpr int kCliUnverified = 2;
constexpr int kCliNotStarted = 3;

int RunCli(const CliOptions& options, DeviceLibrary& library, const Clock& clock,
           const WizardSettings& settings, std::FILE* out);
