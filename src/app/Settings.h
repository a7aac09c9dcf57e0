#pragma once
// Settings from the standard places: /etc/xdg/zozi-upgrade/zozi-upgrade.conf (or
// /etc/zozi-upgrade.conf), then ~/.config/zozi-upgrade/zozi-upgrade.conf, then a file
// named on the command line; later files override earlier ones. Format: "Key=Value"
// lines, '#' or ';' comments, an optional "[zozi-upgrade]" section header.
#include <string>
#include <vector>

#include "wizard/WizardSettings.h"

struct AppSettings {
  WizardSettings wizard;
  std::string packageKeyFile;          // PackageKeyFile: 32-byte key, mode 0600, owner only
  std::string packagePublicKeyFile;    // PackagePublicKeyFile: PEM public key
  std::string deviceBackend = "usb";   // DeviceBackend: "usb" (attached terminals) or "sim"
  std::string simulationFile;          // SimulationFile: simulated terminals (JSON)
  std::vector<std::string> filesRead;  // the settings files read, in order
};

// Applies one settings text. An unknown key ends it (false, `error` names its line and the
// nearest known key); without `error` it is reported in `warnings` and passed over.
bool ApplySettingsText(const std::string& text, AppSettings& settings, std::vector<std::string>* warnings,
                       std::string* error = nullptr);

// Reads the standard places and then `extraFile` (when not empty). A missing standard
// file is no error; a missing extra file is (false and `error`).
bool LoadSettings(const std::string& extraFile, AppSettings& settings, std::string* error,
                  std::vector<std::string>* warnings = nullptr);
