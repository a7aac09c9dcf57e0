#pragma once
// Qt's own texts (file dialogs, standard buttons, "Show Details...") in the wizard's
// language, from the translations Qt ships (qt6-translations-l10n on Debian).
#include <QTranslator>
#include <memory>

#include "texts/Language.h"

// The system's language identifier; ZOZI_LANGUAGE_ID (e.g. 0x0407) stands in for it, for
// demonstrations and screenshots.
uint16_t WindowLanguageId();

// Installs Qt's translations for `language` into the running application and makes it
// the default locale. English needs none; a missing catalogue leaves Qt's English texts
// and gives null. The translator stays installed while the returned object lives.
std::unique_ptr<QTranslator> InstallQtTranslations(texts::Language language);
