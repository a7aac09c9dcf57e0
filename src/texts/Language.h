#pragma once
// The user-interface language follows the system's default language identifier.
#include <cstdint>
#include <string>

namespace texts {

enum class Language { English, German, French };

constexpr uint16_t kLangGerman = 0x0407;
constexpr uint16_t kLangFrench = 0x040C;
constexpr uint16_t kLangEnglish = 0x0409;

// Primary language (low 10 bits): 7 German, 12 French, anything else English.
Language LanguageFromId(uint16_t languageId);

// Offset added to an English string id: 0, 98 or 196.
int StringOffset(Language language);

// ZOZI_LANGUAGE_ID (hexadecimal, e.g. 0407) when set, else the machine's configured locale (systemd's
// locale.conf, then Debian's /etc/default/locale, then LANG) mapped to a language identifier.
uint16_t SystemLanguageId();

// Maps a POSIX locale name such as "de_CH.UTF-8" to a language identifier.
uint16_t LanguageIdFromLocaleName(const std::string& locale);

}  // namespace texts
