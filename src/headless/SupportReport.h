#pragma once
// The support report: one text file a technician can mail to the maker's support. It
// says which program runs where (versions of the program and its libraries, the system),
// how it is set up (settings, the paths and modes of the key files and what their checks
// say), which terminals are attached (versions, mode, backup, access), the last attempts
// of the history and the log of the last run. It never holds a key's content.
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

struct SupportReportInputs {
  std::string program;  // "zozi-upgrade 1.0.0"
  // Libraries the caller links and knows the version of ("Qt", "libusb"), in order.
  std::vector<std::pair<std::string, std::string>> libraries;
  std::vector<std::string> settingsFiles;                     // the files read, in order
  std::vector<std::pair<std::string, std::string>> settings;  // non-secret settings as in effect
  std::string packageKeyFile;                                 // the path only: its content stays out
  std::string publicKeyFile;
  std::string historyFile;
  std::string logFile;
  // Why there is no device library to ask for the attached terminals (set when `library` is null).
  std::string backendProblem;
};

// How many attempts of the history the report shows, newest last.
constexpr size_t kSupportReportAttempts = 20;

// `library` null: the device backend could not be started; the report says why instead of
// listing terminals, and holds everything else.
std::string BuildSupportReport(const SupportReportInputs& in, DeviceLibrary* library,
                               const WizardSettings& settings);

// Writes `text` to `path` readable by its owner alone, never replacing a file that is there.
bool WriteSupportReport(const std::string& path, const std::string& text, std::string* error);
