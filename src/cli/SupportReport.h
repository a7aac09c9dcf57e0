#pragma once
// The support report: one text file a technician can mail to the maker's support. It
// says which program runs where (versions of the program and its libraries, the system),
// how it is set up (settings, the paths and modes of the key files and what their checks
// say), whether the system lets the user reach the terminals (udev rule, device nodes,
// session and seat, groups), which terminals are attached (versions, mode, backup, access),
// the last attempts of the history with their logs, the attempt it is about first. It never
// holds a key's content; texts from outside are escaped for printing.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceLibrary.h"
#include "wizard/WizardSettings.h"

struct SupportReportInputs {
  std::string program;         // "zozi-upgrade 1.0.0"
  std::string packageName;     // the Debian package whose installed version is told
  std::string programVersion;  // of this build, told where the package is not installed
  // Libraries the caller links and knows the version of ("Qt", "libusb"), in order.
  std::vector<std::pair<std::string, std::string>> libraries;
  std::vector<std::string> settingsFiles;                     // the files read, in order
  std::vector<std::pair<std::string, std::string>> settings;  // non-secret settings as in effect
  std::string packageKeyFile;                                 // the path only: its content stays out
  std::string publicKeyFile;
  std::string historyFile;
  std::string logFolder;  // the attempts' logs (install/RunLog.h)
  // The attempt the report is about, its log first; empty: the newest one that failed.
  std::string attempt;
  // Why there is no device library to ask for the attached terminals (set when `library` is null).
  std::string backendProblem;
};

// How many attempts of the history the report shows, newest last.
constexpr size_t kSupportReportAttempts = 20;

// The attempt a report is about when none is chosen: the newest of `records` (newest first,
// as ReadHistory gives them) that reached the terminal and went wrong, else the newest that
// did not succeed; empty when there is none.
std::string DefaultReportAttempt(const std::vector<nlohmann::json>& records);
// The same of the whole history in `historyFile`, reading only the candidates.
std::string DefaultReportAttemptIn(const std::string& historyFile);
// One attempt in a line for a choice: "2026-12-15T05:01:07Z  0071000123  failed (-73)".
std::string AttemptChoiceText(const nlohmann::json& record);

// `library` null: the device backend could not be started; the report says why instead of
// listing terminals, and holds everything else.
std::string BuildSupportReport(const SupportReportInputs& in, DeviceLibrary* library,
                               const WizardSettings& settings);

// Writes `text` to `path` readable by its owner alone, never replacing a file that is there.
bool WriteSupportReport(const std::string& path, const std::string& text, std::string* error);
