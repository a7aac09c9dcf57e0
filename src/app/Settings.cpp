#include "app/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/CommandLineScan.h"
#include "base/PrintableText.h"
#include "base/Utf8.h"
#include "package/SettingFile.h"

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Settings are a few lines; a file far beyond that is not a settings file.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
// Beyond this many, further problems of one file are counted, not listed.
constexpr int kMaxWarningsPerFile = 10;

// Text: UTF-8 without control characters other than tab and line ends.
bool IsSettingsText(const std::string& text) {
  if (!IsUtf8(text)) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) return false;
  }
  return true;
}

// A line quoted in a warning: shortened, and any byte that could act on a terminal escaped.
std::string Quoted(const std::string& line) {
  return "\"" + texts::PrintableText(line.substr(0, 60), texts::PrintKeeps::kUtf8, "\"") +
         (line.size() > 60 ? "...\"" : "\"");
}

// A settings file: a standard place that holds none, or that cannot be opened, is skipped
// (with a warning for the latter); a file that is there but is not a small text file is an
// error with the reason, as is a named file that cannot be read at all.
bool ReadSettingsFile(const std::string& path, bool optional, std::string& text, std::string* error,
                      std::vector<std::string>* warnings) {
  text.clear();
  struct stat st {};
  if (optional && ::stat(path.c_str(), &st) != 0) return true;
  std::string reason;
  if (ReadSmallFile(path, kMaxSettingsBytes, &text, &reason)) {
    if (IsSettingsText(text)) return true;
    reason = "not a settings text (binary data, or an encoding other than UTF-8)";
  } else if (optional && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) != 0) {
    if (warnings) warnings->push_back(path + ": " + reason + "; skipped");
    text.clear();
    return true;
  }
  if (error) *error = "settings file " + path + ": " + reason;
  return false;
}

}  // namespace

namespace {

struct SettingKey {
  const char* name;
  void (*apply)(AppSettings& settings, const std::string& value);
};

const SettingKey kSettingKeys[] = {
    {"SupportPhoneNumber", [](AppSettings& s, const std::string& v) { s.wizard.supportPhoneNumber = v; }},
    {"SupportWebAddress", [](AppSettings& s, const std::string& v) { s.wizard.supportWebAddress = v; }},
    {"MakerUsbVendorId",
     [](AppSettings& s, const std::string& v) {
       std::string lower = v;
       for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
       s.wizard.makerUsbVendorId = lower;
     }},
    {"PackageKeyFile", [](AppSettings& s, const std::string& v) { s.packageKeyFile = v; }},
    {"PackagePublicKeyFile", [](AppSettings& s, const std::string& v) { s.packagePublicKeyFile = v; }},
    {"DeviceBackend", [](AppSettings& s, const std::string& v) { s.deviceBackend = v; }},
    {"SimulationFile", [](AppSettings& s, const std::string& v) { s.simulationFile = v; }},
};

// "line 3: unknown setting "PackageKeyFiel" (did you mean PackageKeyFile?)".
std::string UnknownSetting(int lineNo, const std::string& key) {
  std::vector<std::string> names;
  for (const SettingKey& known : kSettingKeys) names.emplace_back(known.name);
  const std::string nearest = cmdline::NearestName(key, names);
  std::string known;
  for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
  return "line " + std::to_string(lineNo) + ": unknown setting " + Quoted(key) +
         (nearest.empty() ? "; the settings are " + known : " (did you mean " + nearest + "?)");
}

}  // namespace

bool ApplySettingsText(const std::string& text, AppSettings& settings, std::vector<std::string>* warnings,
                       std::string* error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  int problems = 0;
  auto warn = [&](const std::string& what) {
    if (warnings && ++problems <= kMaxWarningsPerFile) warnings->push_back(what);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warn("line " + std::to_string(lineNo) + ": no '=' in " + Quoted(line));
      continue;
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    const SettingKey* known = nullptr;
    for (const SettingKey& k : kSettingKeys)
      if (key == k.name) known = &k;
    if (known != nullptr) {
      known->apply(settings, value);
      continue;
    }
    // A mistyped key would leave its setting unset and the run fail later for a reason
    // that hides the typing error: it ends the run here, naming the line.
    if (error != nullptr) {
      *error = UnknownSetting(lineNo, key);
      return false;
    }
    warn(UnknownSetting(lineNo, key));
  }
  if (warnings && problems > kMaxWarningsPerFile)
    warnings->push_back(std::to_string(problems - kMaxWarningsPerFile) + " further lines not understood");
  return true;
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
  for (const std::string& place : places) {
    if (!ReadSettingsFile(place, true, text, error, warnings)) return false;
    if (std::string why; !ApplySettingsText(text, settings, warnings, &why)) {
      if (error) *error = "settings file " + place + ": " + why;
      return false;
    }
    // A standard place that holds no file (or an empty one) changed nothing: not listed.
    if (!text.empty()) settings.filesRead.push_back(place);
  }
  if (extraFile.empty()) return true;
  if (!ReadSettingsFile(extraFile, false, text, error, warnings)) return false;
  // Relative key and simulation paths in a named file are relative to that file.
  AppSettings named = settings;
  named.packageKeyFile.clear();
  named.packagePublicKeyFile.clear();
  named.simulationFile.clear();
  if (std::string why; !ApplySettingsText(text, named, warnings, &why)) {
    if (error) *error = "settings file " + extraFile + ": " + why;
    return false;
  }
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
