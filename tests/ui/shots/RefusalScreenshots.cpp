// Screenshots of what the wizard tells when something is wrong, in the language of
// ZOZI_LANGUAGE_ID (with Qt's own texts in it too):
//
//   ui_refusal_screenshots [--refused FILE.png] [--startup FILE.png] --sim TERMINALS.json
//
// --refused writes a good package, renames it as a browser does on a second download
// ("… (1).ppu"), chooses it on the package page and takes the refusal with its details
// opened over the window. --startup shows the box of a start without package keys.
// Run under a display (scripts/screenshots.sh uses Xvfb).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "ShotSupport.h"
#include "device/Clock.h"
#include "device/sim/SimDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/QtTranslations.h"
#include "ui/StartupProblemBox.h"
#include "ui/WizardHandlers.h"
#include "ui/WizardWindow.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// Calls `act` with each message box that opens, once.
class BoxWatcher {
 public:
  explicit BoxWatcher(std::function<void(QMessageBox&)> act) : m_act(std::move(act)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Boxes opened one after the other may reuse the same address: a box counts as seen
      // only while it lives.
      if (box == nullptr || !box->isVisible() || box == m_last.data()) return;
      m_last = box;
      m_act(*box);
    });
    m_poll.start(50);
  }

 private:
  std::function<void(QMessageBox&)> m_act;
  QPointer<QMessageBox> m_last;
  QTimer m_poll;
};

QAbstractButton* DetailsButton(QMessageBox& box) {
  for (QAbstractButton* b : box.buttons())
    if (box.buttonRole(b) == QMessageBox::ActionRole) return b;
  return nullptr;
}

bool ShootStartupBox(const QString& path) {
  bool ok = false;
  BoxWatcher watcher([&](QMessageBox& box) {
    QTimer::singleShot(300, &box, [&] {
      ok = SaveImage(Framed(box), path);
      box.defaultButton()->click();
    });
  });
  ShowStartupProblemBox(texts::StartupProblem::NoKeys, "");
  return ok;
}

bool ShootRefusal(const QString& sim, const QString& path) {
  const std::string built = "VESK710M_CrossCert_V1.2.3.ppu";
  const std::string renamed = "VESK710M_CrossCert_V1.2.3 (1).ppu";
  std::string error;
  if (!WriteInstallPackage(built, &error)) {
    std::fprintf(stderr, "cannot write the package: %s\n", error.c_str());
    return false;
  }
  std::filesystem::rename(built, renamed);

  SteadyClock clock;
  std::unique_ptr<SimDeviceLibrary> library = LoadSimDeviceLibrary(sim.toStdString(), clock, &error);
  if (!library) {
    std::fprintf(stderr, "%s: %s\n", sim.toUtf8().constData(), error.c_str());
    return false;
  }
  QtDialogHost host(*library);
  ZOZIUpgradeDlg dlg(host, *library, WizardSettings{});
  DlgHandlers handlers(dlg);
  host.SetHandlers(&handlers);

  bool ok = false;
  bool onPackagePage = false;
  // The start notices are answered; the refusal gets its details opened and its picture.
  BoxWatcher watcher([&](QMessageBox& box) {
    if (!onPackagePage) {
      box.defaultButton()->click();
      return;
    }
    QAbstractButton* details = DetailsButton(box);
    if (details != nullptr) details->click();
    QTimer::singleShot(400, &box, [&] {
      ok = details != nullptr && SaveOver(host.Window(), box, path);
      box.defaultButton()->click();
      QTimer::singleShot(200, [&] { host.EndDialog(kDialogCancel); });
    });
  });
  dlg.OnInitDialog();
  if (host.Ended()) return false;
  WizardWindow& window = host.Window();
  QTimer::singleShot(500, [&] {
    auto* list = window.ControlAs<QTreeWidget>(ctl::kDeviceList);
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    window.ControlAs<QAbstractButton>(ctl::kNext)->click();
    QTimer::singleShot(300, [&] {
      auto* packages = window.ControlAs<QComboBox>(ctl::kPackageCombo);
      packages->setCurrentIndex(packages->findText(QString::fromStdString(renamed)));
      onPackagePage = true;
      window.ControlAs<QAbstractButton>(ctl::kNext)->click();
    });
  });
  QTimer::singleShot(30000, [&] { host.EndDialog(kDialogCancel); });
  host.Exec();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = true;
  {
    QApplication probe(argc, argv);
    const QStringList args = QApplication::arguments();
    const QString refused = Option(args, QStringLiteral("--refused"));
    const QString sim = Option(args, QStringLiteral("--sim"));
    if (!refused.isEmpty()) {
      QApplication::setQuitOnLastWindowClosed(false);
      const std::unique_ptr<QTranslator> qtTexts =
          InstallQtTranslations(texts::LanguageFromId(WindowLanguageId()));
      ok = ShootRefusal(sim, refused) && ok;
    }
    const QString startup = Option(args, QStringLiteral("--startup"));
    if (!startup.isEmpty()) ok = ShootStartupBox(startup) && ok;
    if (refused.isEmpty() && startup.isEmpty()) {
      std::fprintf(stderr,
                   "usage: ui_refusal_screenshots [--refused FILE.png] [--startup FILE.png] --sim FILE\n");
      return 2;
    }
  }
  return ok ? 0 : 1;
}
