// The modal boxes of the window host. Each runs its own event loop (exec), so timers and
// bus notifications keep arriving while it is open, as the wizard expects.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "install/RunLog.h"
#include "texts/Language.h"
#include "ui/AboutBox.h"
#include "ui/FileFilter.h"
#include "ui/QtDialogHost.h"

namespace {

QMessageBox::Icon QtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// The buttons speak the language of the system, as the platform's own boxes do.
QString CancelText(texts::Language language) {
  switch (language) {
    case texts::Language::German: return QStringLiteral("Abbrechen");
    case texts::Language::French: return QStringLiteral("Annuler");
    case texts::Language::English: break;
  }
  return QStringLiteral("Cancel");
}

}  // namespace

// Boxes shown before the window itself stand alone. A handler may have just started
// something that brings a bus notification while the box is open: look when it is due.
QWidget* QtDialogHost::PrepareModal() {
  ArmDeviceEventTimer();
  return m_window->isVisible() ? m_window.get() : nullptr;
}

MsgAnswer QtDialogHost::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                   MsgIcon icon) {
  return DetailedMessageBox(text, std::string(), caption, buttons, icon);
}

MsgAnswer QtDialogHost::DetailedMessageBox(const std::string& text, const std::string& details,
                                           const std::string& caption, MsgButtons buttons, MsgIcon icon) {
  runlog::Line("message: " + text + (details.empty() ? "" : " | " + details));
  // After a stop signal ended the wizard no box opens: it is answered as with Escape.
  if (m_ended && m_stopSignalled) return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
  QMessageBox box(QtIcon(icon), QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::NoButton,
                  PrepareModal());
  box.setTextFormat(Qt::PlainText);
  // Behind the box's own "Show Details..." button, in the language Qt was given.
  if (!details.empty()) box.setDetailedText(QString::fromUtf8(details));
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if (buttons != MsgButtons::Ok)
    cancel = box.addButton(CancelText(texts::LanguageFromId(SystemLanguageId())), QMessageBox::RejectRole);
  box.setDefaultButton(buttons == MsgButtons::OkCancelSafe ? cancel : ok);
  // Escape answers Cancel where there is one, else OK.
  box.setEscapeButton(cancel ? cancel : ok);
  box.exec();
  // Only OK itself says yes; a box closed otherwise answers as with Escape.
  return cancel && box.clickedButton() != ok ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

std::optional<std::string> QtDialogHost::FileDialog(const FileDialogRequest& request) {
  std::error_code ec;
  const std::filesystem::path before = std::filesystem::current_path(ec);

  QFileDialog dialog(PrepareModal(), QString(), QDir::currentPath());
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!request.save && request.fileMustExist ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (!request.initialName.empty() && !IsWildcardName(request.initialName))
    dialog.selectFile(QString::fromUtf8(request.initialName));

  const bool confirmed = dialog.exec() == QDialog::Accepted;
  // The wizard lists packages from the current directory: it must not move.
  if (!before.empty()) std::filesystem::current_path(before, ec);
  if (!confirmed || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().front();
  if (path.isEmpty()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}

void QtDialogHost::ShowAboutBox() {
  CAboutDlg about(PrepareModal());
  about.exec();
}
