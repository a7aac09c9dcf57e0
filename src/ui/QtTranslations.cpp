/*
 * Turns a language into application-wide Qt state, a default locale and an installed translator,
 * and finds the identifier of the window's language.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstdlib>

uint16_t WindowLanguageId() {
  if (const char* forced = std::getenv("ZOZI_LANGUAGE_ID"); forced && *forced) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(forced, &end, 16);
    // Base 16 reads "407" and "0x0407" alike as 1031; trailing characters or a value above 0xFFFF
    // fall through to the system's identifier.
    if (end && *end == '\0' && id <= 0xFFFF) return static_cast<uint16_t>(id);
  }
  return texts::SystemLanguageId();
}

std::unique_ptr<QTranslator> InstallQtTranslations(texts::Language language) {
  QLocale locale(QLocale::English, QLocale::UnitedStates);
  if (language == texts::Language::German) locale = QLocale(QLocale::German, QLocale::Germany);
  if (language == texts::Language::French) locale = QLocale(QLocale::French, QLocale::France);
  // Sizes and dates in the file dialogs follow the same language as their words.
  QLocale::setDefault(locale);
  if (language == texts::Language::English) return nullptr;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  // Qt keeps only the pointer and takes no ownership, so the caller must hold the result.
  QCoreApplication::installTranslator(translator.get());
  return translator;
}
