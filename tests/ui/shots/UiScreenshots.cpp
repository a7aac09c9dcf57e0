// Takes the documentation's screenshots of the real window: the start state (after the two
// start notices, answered with OK) and, with --about, the About box opened from the window
// menu. Run under a display (scripts/screenshots.sh uses Xvfb).
//
//   ui_screenshots --out FILE.png [--about FILE.png] [--notice FILE.png] [--package-page FILE.png]
//                  [--sim TERMINALS.json]
//
// --package-page chooses the first terminal and goes on to the package choice.
// The language follows ZOZI_LANGUAGE_ID. No window manager draws a frame under Xvfb, so the
// pictures get a plain title bar with the window's icon and caption.
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "device/Clock.h"
#include "device/DeviceLibrary.h"
#include "device/sim/SimDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/WizardHandlers.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// No terminal attached.
class NoTerminals : public DeviceLibrary {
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

// The client area under a title bar with icon and caption.
QImage Framed(QWidget& window) {
  const QPixmap client = window.grab();
  const int bar = 24;
  QImage image(client.width() + 2, client.height() + bar + 1, QImage::Format_RGB32);
  image.fill(QColor(0x44, 0x4c, 0x56));
  QPainter p(&image);
  const QPixmap icon = window.windowIcon().pixmap(16, 16);
  p.drawPixmap(6, (bar - 16) / 2, icon);
  QFont font = window.font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(28, 0, image.width() - 60, bar), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
  p.drawText(QRect(image.width() - 24, 0, 18, bar), Qt::AlignCenter, QStringLiteral("×"));
  p.drawPixmap(1, bar, client);
  return image;
}

bool Save(QWidget& window, const QString& path) {
  const bool ok = Framed(window).save(path);
  std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", path.toUtf8().constData());
  return ok;
}

QString Option(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Answers every modal box with its default button, taking a picture of the first one
// (the welcome notice) and of the About box on the way.
class BoxAnswerer {
 public:
  BoxAnswerer(QString noticePath, QString aboutPath)
      : m_noticePath(std::move(noticePath)), m_aboutPath(std::move(aboutPath)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(50);
  }
  bool ok = true;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (!m_noticeTaken && !m_noticePath.isEmpty()) ok = Save(*box, m_noticePath) && ok;
      m_noticeTaken = true;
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList args = QApplication::arguments();
  const QString out = Option(args, QStringLiteral("--out"));
  const QString about = Option(args, QStringLiteral("--about"));
  const QString sim = Option(args, QStringLiteral("--sim"));
  if (out.isEmpty()) {
    std::fprintf(stderr,
                 "usage: ui_screenshots --out FILE.png [--about FILE.png] [--notice FILE.png] "
                 "[--package-page FILE.png] [--sim TERMINALS.json]\n");
    return 2;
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
  const QString packagePage = Option(args, QStringLiteral("--package-page"));
  QTimer::singleShot(500, [&] {
    ok = Save(host.Window(), out);
    if (!about.isEmpty()) dlg.OnSysCommand(16);
    if (packagePage.isEmpty()) return host.EndDialog(kDialogCancel);
    // The first terminal chosen as a user would, then Next.
    auto* list = host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    host.Window().ControlAs<QPushButton>(ctl::kNext)->click();
    QTimer::singleShot(300, [&] {
      ok = Save(host.Window(), packagePage) && ok;
      host.EndDialog(kDialogCancel);
    });
  });
  host.Exec();
  return ok && answerer.ok ? 0 : 1;
}
