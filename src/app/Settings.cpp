#include "app/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

}  // namespace

void ApplySettingsText(const std::string& text, AppSettings& settings, std::vector<std::string>* warnings) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (warnings) warnings->push_back("line " + std::to_string(lineNo) + ": no '=' in \"" + line + "\"");
      continue;
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "SupportPhoneNumber") {
      settings.wizard.supportPhoneNumber = value;
    } else if (key == "SupportWebAddress") {
      settings.wizard.supportWebAddress = value;
    } else if (key == "MakerUsbVendorId") {
      std::string v = value;
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      settings.wizard.makerUsbVendorId = v;
    } else if (key == "PackageKeyFile") {
      settings.packageKeyFile = value;
    } else if (key == "PackagePublicKeyFile") {
      settings.packagePublicKeyFile = value;
    } else if (key == "DeviceBackend") {
      settings.deviceBackend = value;
    } else if (key == "SimulationFile") {
      settings.simulationFile = value;
    } else if (warnings) {
      warnings->push_back("line " + std::to_string(lineNo) + ": unknown setting \"" + key + "\"");
    }
  }
}

bool LoadSettings(const std::string& extraFile, AppSettings& settings, std::string* error,
                  std::vector<std::string>* warnings) {
  std::vector<std::string> places = {"/etc/zozi-upgrade.conf", "/etc/xdg/zozi-upgrade/zozi-upgrade.conf"};
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (configHome != nullptr && *configHome != '\0') {
    places.push_back(std::string(configHome) + "/zozi-upgrade/zozi-upgrade.conf");
  } else if (home != nullptr && *home != '\0') {
    places.push_back(std::string(home) + "/.config/zozi-upgrade/zozi-upgrade.conf");
  }
  std::string text;
  for (const std::string& place : places)
    if (ReadFile(place, text)) {
      ApplySettingsText(text, settings, warnings);
      settings.filesRead.push_back(place);
    }
  if (extraFile.empty()) return true;
  if (!ReadFile(extraFile, text)) {
    if (error) *error = "cannot read settings file " + extraFile;
    return false;
  }
  // Relative key and simulation paths in a named file are relative to that file.
  AppSettings named = settings;
  named.packageKeyFile.clear();
  named.packagePublicKeyFile.clear();
  named.simulationFile.clear();
  ApplySettingsText(text, named, warnings);
  const size_t slash = extraFile.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : extraFile.substr(0, slash + 1);
  auto resolve = [&](const std::string& p, const std::string& fallback) {
    if (p.empty()) return fallback;
    return (p[0] == '/' || dir.empty()) ? p : dir + p;
  };
  named.packageKeyFile = resolve(named.packageKeyFile, settings.packageKeyFile);
  named.packagePublicKeyFile = resolve(named.packagePublicKeyFile, settings.packagePublicKeyFile);
  named.simulationFile = resolve(named.simulationFile, settings.simulationFile);
  settings = named;
  settings.filesRead.push_back(extraFile);
  return true;
}
