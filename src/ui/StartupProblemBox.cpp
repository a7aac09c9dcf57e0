/*
 * Shows one modal message box about a problem at start-up, with caption, text and Qt's own button
 * in the same language, and returns once the user has closed it.
 */
#include "ui/StartupProblemBox.h"

#include <QMessageBox>
#include <memory>

#include "ui/Artwork.h"
#include "ui/QtTranslations.h"

void ShowStartupProblemBox(texts::StartupProblem problem, const std::string& reason) {
  const texts::Language language = texts::LanguageFromId(WindowLanguageId());
  const std::unique_ptr<QTranslator> qtTexts = InstallQtTranslations(language);
  const texts::StartupNotice notice = texts::StartupProblemNotice(problem, reason, language);
  QMessageBox box(problem == texts::StartupProblem::NoKeys ? QMessageBox::Warning : QMessageBox::Critical,
                  QString::fromUtf8(notice.caption), QString::fromUtf8(notice.text), QMessageBox::Ok);
  // Without this Qt could take a text with tags in it for rich text.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setWindowIcon(ArtworkIcon(900));
  box.exec();
}
