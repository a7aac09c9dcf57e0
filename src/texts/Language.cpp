#include "texts/Language.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace texts {

Language LanguageFromId(uint16_t languageId) {
  switch (languageId & 0x3FF) {
    case 7: return Language::German;
    case 12: return Language::French;
    default: return Language::English;
  }
}

int StringOffset(Language language) {
  switch (language) {
    case Language::German: return 98;
    case Language::French: return 196;
    default: return 0;
  }
}

uint16_t LanguageIdFromLocaleName(const std::string& locale) {
  // Only the primary language matters to the wizard; the sub-language keeps the
  // identifier recognisable (de_CH -> 0x0807, fr_BE -> 0x080C).
  const std::string lang = locale.substr(0, 2);
  const std::string region = locale.size() >= 5 ? locale.substr(3, 2) : std::string();
  if (lang == "de") {
    if (region == "CH") return 0x0807;
    if (region == "AT") return 0x0C07;
    return 0x0407;
  }
  if (lang == "fr") {
    if (region == "BE") return 0x080C;
    if (region == "CA") return 0x0C0C;
    if (region == "CH") return 0x100C;
    return 0x040C;
  }
  if (lang == "it") return 0x0410;
  if (lang == "es") return 0x0C0A;
  if (lang == "nl") return 0x0413;
  return 0x0409;
}

namespace {

// Reads LANG= (or LC_MESSAGES=) from a shell-style assignment file.
std::string LocaleFromFile(const char* path) {
  std::ifstream in(path);
  std::string line, lang, messages;
  while (std::getline(in, line)) {
    auto take = [&](const char* key, std::string& out) {
      const std::string k = key;
      if (line.rfind(k, 0) != 0) return;
      std::string v = line.substr(k.size());
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
      out = v;
    };
    take("LANG=", lang);
    take("LC_MESSAGES=", messages);
  }
  return !messages.empty() ? messages : lang;
}

}  // namespace

uint16_t SystemLanguageId() {
  // The language of one run, for every mode and for the runs it starts (--language sets it).
  if (const char* forced = std::getenv("ZOZI_LANGUAGE_ID"); forced != nullptr && *forced != '\0') {
    char* end = nullptr;
    const unsigned long id = std::strtoul(forced, &end, 16);
    if (end != nullptr && *end == '\0' && id <= 0xFFFF) return static_cast<uint16_t>(id);
  }
  for (const char* path : {"/etc/locale.conf", "/etc/default/locale"}) {
    std::string locale = LocaleFromFile(path);
    if (!locale.empty()) return LanguageIdFromLocaleName(locale);
  }
  if (const char* env = std::getenv("LANG"); env != nullptr && *env != '\0')
    return LanguageIdFromLocaleName(env);
  return kLangEnglish;
}

}  // namespace texts
