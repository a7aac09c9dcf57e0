// Takes the documentation's screenshots of the real window: the start state (after the two
// start notices, answered with OK) and, with --about, the About box opened from the window
// menu. Run under a display (scripts/screenshots.sh uses Xvfb).
//
//   ui_screenshots [--out FILE.png] [--about FILE.png] [--notice FILE.png] [--package-page FILE.png]
//                  [--backup-page FILE.png] [--download FILE.png] [--success FILE.png]
//                  [--sim TERMINALS.json]
//   ui_screenshots --history FILE.png --history-file HISTORY.jsonl
//   ui_screenshots --menu FILE.png [--sim TERMINALS.json]
//
// --menu opens the window's context menu (the entries the program adds: About, History...,
// Save support report...) and takes the window with the menu over it.
// --package-page chooses the first terminal and goes on to the package choice.
// --backup-page, --download and --success go on through an installation: they write a signed
// package (firmware 4.7.1, loader 1.3.0 for device number 12345, supported on firmware 4.7.0)
// into the current folder under a fresh key set, accept it on the package page, tick the
// backup box on page 2 for its picture, untick it and install. The download picture is taken
// while the progress bar is under way, the success picture shows the success notice over the
// window. The terminal must be able to upload (DFU attribute 2).
// The language follows ZOZI_LANGUAGE_ID. No window manager draws a frame under Xvfb, so the
// pictures get a plain title bar with the window's icon and caption.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ShotSupport.h"
#include "device/Clock.h"
#include "device/DeviceLibraryDefaults.h"
#include "device/sim/SimDeviceLibrary.h"
#include "install/HistoryFile.h"
#include "package/PackageKeys.h"
#include "package/PackageSignature.h"
#include "package/PackageWriter.h"
#include "package/PartBuilder.h"
#include "texts/HistoryTexts.h"
#include "texts/HostTexts.h"
#include "ui/HistoryWindow.h"
#include "ui/QtDialogHost.h"
#include "ui/WizardHandlers.h"
#include "ui/WizardWindow.h"
#include "ui/ZOZIUpgradeApp.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// No terminal attached.
class NoTerminals : public DeviceLibraryDefaults {
 public:
  uint32_t ListVESKDevices(char* d, uint32_t* ds, char* i, uint32_t* is) override {
    if (d && ds && *ds >= 1) d[0] = '\0';
    if (i && is && *is >= 1) i[0] = '\0';
    if (ds) *ds = 1;
    if (is) *is = 1;
    return 0;
  }
  uint32_t GetwBCDDeviceFWVersion(const char*, uint32_t, uint32_t*, uint32_t*, uint32_t*, uint16_t*,
                                  uint8_t*) override {
    return UPG_ERR_NO_DEVICE;
  }
  uint32_t GetDFUAttributes(const char*, uint32_t, uint32_t*) override { return UPG_ERR_NO_DEVICE; }
  uint32_t RAVDeviceFirmwareUpgrade(const char*, uint32_t, const PpuEntry*, const char*) override {
    return UPG_ERR_NO_DEVICE;
  }
  uint32_t GetUpgradeStatus(uint32_t*, uint32_t*, uint32_t*, int32_t*) override { return 1; }
  uint32_t ConfigurationChange(uint32_t, const uint8_t*, size_t) override { return 0; }
  DeviceEventSource& Events() override { return m_events; }

 private:
  class Quiet : public DeviceEventSource {
    std::vector<DeviceEvent> TakeDueEvents() override { return {}; }
  } m_events;
};

// Answers every modal box with its default button, taking a picture of the first one
// (the welcome notice), of the About box and of the success notice on the way.
class BoxAnswerer {
 public:
  BoxAnswerer(QString noticePath, QString aboutPath)
      : m_noticePath(std::move(noticePath)), m_aboutPath(std::move(aboutPath)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(50);
  }
  bool ok = true;
  // Called with the success notice before it is answered.
  std::function<void(QMessageBox&)> onSuccess;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (!m_noticeTaken && !m_noticePath.isEmpty()) ok = Save(*box, m_noticePath) && ok;
      m_noticeTaken = true;
      if (onSuccess && box->windowTitle() == QStringLiteral("Firmware upgrade successful")) {
        onSuccess(*box);
        onSuccess = nullptr;
      }
      box->defaultButton()->click();
    } else if (QString(modal->metaObject()->className()) == QStringLiteral("CAboutDlg")) {
      if (!m_aboutPath.isEmpty()) ok = Save(*modal, m_aboutPath) && ok;
      static_cast<QDialog*>(modal)->accept();
    }
  }
  QString m_noticePath, m_aboutPath;
  bool m_noticeTaken = false;
  QTimer m_poll;
};

// The installation history window (context menu "History…") over the records of a file.
int ShootHistory(const QString& historyFile, const QString& path) {
  const char* forced = std::getenv("ZOZI_LANGUAGE_ID");
  const auto language =
      texts::LanguageFromId(forced ? static_cast<uint16_t>(std::strtoul(forced, nullptr, 0)) : 0);
  long total = 0;
  const std::vector<nlohmann::json> records = HistoryForWindow(historyFile.toStdString(), &total);
  HistoryWindow window(records, total, language, nullptr);
  window.show();
  QApplication::processEvents();
  return Save(window, path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList args = QApplication::arguments();
  const QString out = Option(args, QStringLiteral("--out"));
  const QString about = Option(args, QStringLiteral("--about"));
  const QString sim = Option(args, QStringLiteral("--sim"));
  const QString packagePage = Option(args, QStringLiteral("--package-page"));
  const QString backupPage = Option(args, QStringLiteral("--backup-page"));
  const QString download = Option(args, QStringLiteral("--download"));
  const QString success = Option(args, QStringLiteral("--success"));
  if (const QString history = Option(args, QStringLiteral("--history")); !history.isEmpty())
    return ShootHistory(Option(args, QStringLiteral("--history-file")), history);
  const QString menuShot = Option(args, QStringLiteral("--menu"));
  const bool install = !backupPage.isEmpty() || !download.isEmpty() || !success.isEmpty();
  if (out.isEmpty() && packagePage.isEmpty() && menuShot.isEmpty() && !install) {
    std::fprintf(stderr,
                 "usage: ui_screenshots [--out FILE.png] [--about FILE.png] [--notice FILE.png] "
                 "[--package-page FILE.png] [--backup-page FILE.png] [--download FILE.png] "
                 "[--success FILE.png] [--sim TERMINALS.json]\n");
    return 2;
  }
  if (install) {
    std::string error;
    if (!WriteInstallPackage("Firmware_4.7.1.ppu", &error)) {
      std::fprintf(stderr, "cannot write the package: %s\n", error.c_str());
      return 1;
    }
  }

  SteadyClock clock;
  NoTerminals none;
  std::unique_ptr<SimDeviceLibrary> simulated;
  if (!sim.isEmpty()) {
    std::string error;
    simulated = LoadSimDeviceLibrary(sim.toStdString(), clock, &error);
    if (!simulated) {
      std::fprintf(stderr, "%s: %s\n", sim.toUtf8().constData(), error.c_str());
      return 2;
    }
  }
  DeviceLibrary& library = simulated ? static_cast<DeviceLibrary&>(*simulated) : none;

  QtDialogHost host(library);
  ZOZIUpgradeDlg dlg(host, library, WizardSettings{});
  DlgHandlers handlers(dlg);
  host.SetHandlers(&handlers);
  BoxAnswerer answerer(Option(args, QStringLiteral("--notice")), about);

  dlg.OnInitDialog();
  if (host.Ended()) return 1;
  bool ok = true;
  WizardWindow& window = host.Window();
  auto click = [&window](int id) { window.ControlAs<QAbstractButton>(id)->click(); };

  // The installation, from the package page on: page 2 with the backup box ticked, then
  // without a backup on to the installation. The pictures of the download and of the
  // success notice are taken as they come; a timeout ends a run that stalls.
  QTimer watch;
  bool downloadTaken = download.isEmpty();
  bool successTaken = success.isEmpty();
  auto finishWhenDone = [&] {
    if (downloadTaken && successTaken) QTimer::singleShot(300, [&] { host.EndDialog(kDialogCancel); });
  };
  auto runInstallation = [&] {
    click(ctl::kNext);  // accept the package
    QTimer::singleShot(300, [&] {
      if (dlg.m_step != 2) {
        std::fprintf(stderr, "the package was not accepted (page %d)\n", dlg.m_step);
        ok = false;
        return host.EndDialog(kDialogCancel);
      }
      auto* backup = window.ControlAs<QCheckBox>(ctl::kBackupCheck);
      if (!backup->isVisible()) {
        std::fprintf(stderr, "the terminal offers no backup (DFU attribute 2)\n");
        ok = false;
      }
      if (!backup->isChecked()) backup->click();
      QTimer::singleShot(200, [&, backup] {
        if (!backupPage.isEmpty()) ok = Save(window, backupPage) && ok;
        if (downloadTaken && successTaken) return host.EndDialog(kDialogCancel);
        if (backup->isChecked()) backup->click();
        QObject::connect(&watch, &QTimer::timeout, [&] {
          auto* text = window.ControlAs<QLabel>(ctl::kDownloadText);
          if (!downloadTaken && text && text->isVisible() &&
              text->text().startsWith(QStringLiteral("Download")) && dlg.m_lastDownloadPercent >= 40 &&
              dlg.m_lastDownloadPercent <= 90) {
            downloadTaken = true;
            ok = Save(window, download) && ok;
            finishWhenDone();
          }
        });
        watch.start(50);
        if (!successTaken) {
          answerer.onSuccess = [&](QMessageBox& box) {
            successTaken = true;
            ok = SaveOver(window, box, success) && ok;
            finishWhenDone();
          };
        }
        click(ctl::kNext);  // start the installation
      });
    });
  };
  QTimer::singleShot(60000, [&] {
    std::fprintf(stderr, "the installation did not come to an end in time\n");
    ok = false;
    host.EndDialog(kDialogCancel);
  });

  if (!menuShot.isEmpty()) {
    const texts::Language language = dlg.WindowLanguage();
    host.AppendSystemMenuItem(kCmdHistory, texts::LoadHistoryText(texts::HistoryText::MenuEntry, language));
    host.AppendSystemMenuItem(kCmdSupportReport,
                              texts::HostTextFor(texts::HostText::SupportReportMenuEntry, language));
  }
  QTimer::singleShot(500, [&] {
    if (!out.isEmpty()) ok = Save(window, out) && ok;
    if (!menuShot.isEmpty()) {
      // The menu runs its own loop: the picture is taken from inside it, then it is closed.
      QTimer::singleShot(400, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        if (menu == nullptr) {
          std::fprintf(stderr, "the context menu did not open\n");
          ok = false;
          return;
        }
        QImage picture = Framed(window);
        const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)) +
                          QPoint(1, picture.height() - 1 - window.height());
        QPainter painter(&picture);
        painter.drawPixmap(at, menu->grab());
        painter.end();
        ok = SaveImage(picture, menuShot) && ok;
        menu->close();
      });
      const QPoint where(window.width() / 2, window.height() / 3);
      QContextMenuEvent event(QContextMenuEvent::Mouse, where, window.mapToGlobal(where));
      QApplication::sendEvent(&window, &event);
      return host.EndDialog(kDialogCancel);
    }
    if (!about.isEmpty()) dlg.OnSysCommand(16);
    if (packagePage.isEmpty() && !install) return host.EndDialog(kDialogCancel);
    // The first terminal chosen as a user would, then Next.
    auto* list = window.ControlAs<QTreeWidget>(ctl::kDeviceList);
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    click(ctl::kNext);
    QTimer::singleShot(300, [&] {
      if (!packagePage.isEmpty()) ok = Save(window, packagePage) && ok;
      if (!install) return host.EndDialog(kDialogCancel);
      runInstallation();
    });
  });
  host.Exec();
  return ok && answerer.ok ? 0 : 1;
}
