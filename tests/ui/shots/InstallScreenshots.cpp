// Pictures of an installation of a three-part package, taken from the real window under a
// display (scripts/screenshots.sh uses Xvfb).
//
//   ui_install_screenshots --sim TERMINALS.json [--terminal N] [--second-backup-page FILE.png]
//                          [--third-backup-page FILE.png] [--status-box FILE.png]
//
// Writes a signed three-part package into the current folder, chooses terminal N (default 0),
// accepts the package and installs it without a backup, pressing Next once on each part's
// page as a user would. --second-backup-page and --third-backup-page picture the backup page the further
// parts wait on (the terminal must be able to upload). --status-box pictures the first message box that opens
// while the window shows the wait cursor, with the mouse pointer moved onto the box and drawn in as the X
// server shows it. Every message box is answered with its default button. At the end the presses of Next
// after the package page are counted: one per part.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "PointerPicture.h"
#include "ShotSupport.h"
#include "device/Clock.h"
#include "device/sim/SimDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/WizardHandlers.h"
#include "ui/WizardWindow.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

const char* CursorName(Qt::CursorShape shape) {
  switch (shape) {
    case Qt::ArrowCursor: return "arrow";
    case Qt::WaitCursor: return "wait";
    default: return "other";
  }
}

// A modal window other than the wizard's own (itself modal) is open.
bool BoxOpen(const QWidget& window) {
  const QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != &window;
}

// The box over the window with the pointer where the X server shows it. The cursors the window
// and the box carry are stated beside it: the picture shows one place, they hold for both.
bool SaveBoxWithPointer(QWidget& window, QMessageBox& box, const QString& path) {
  std::printf("window cursor: %s, box cursor: %s, application override cursor: %s\n",
              CursorName(window.cursor().shape()), CursorName(box.cursor().shape()),
              QApplication::overrideCursor() ? CursorName(QApplication::overrideCursor()->shape()) : "none");
  PointerPicture pointer;
  std::string error;
  if (!GrabPointerPicture(&pointer, &error)) {
    std::fprintf(stderr, "cannot read the pointer: %s\n", error.c_str());
    return false;
  }
  QPoint boxClient;
  QImage image = Over(window, box, &boxClient);
  QPainter p(&image);
  p.drawImage(boxClient + (pointer.topLeft - box.mapToGlobal(QPoint(0, 0))), pointer.image);
  p.end();
  return SaveImage(image, path) && box.cursor().shape() == Qt::ArrowCursor &&
         QApplication::overrideCursor() == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList args = QApplication::arguments();
  const QString sim = Option(args, QStringLiteral("--sim"));
  const QString secondPage = Option(args, QStringLiteral("--second-backup-page"));
  const QString thirdPage = Option(args, QStringLiteral("--third-backup-page"));
  const QString statusBox = Option(args, QStringLiteral("--status-box"));
  const int terminal = Option(args, QStringLiteral("--terminal")).toInt();
  if (sim.isEmpty()) {
    std::fprintf(
        stderr,
        "usage: ui_install_screenshots --sim TERMINALS.json [--terminal N] [--second-backup-page FILE.png] "
        "[--third-backup-page FILE.png] [--status-box FILE.png]\n");
    return 2;
  }
  std::string error;
  if (!WriteInstallPackage("Update_4.7.1.ppu", &error, 3)) {
    std::fprintf(stderr, "cannot write the package: %s\n", error.c_str());
    return 1;
  }
  SteadyClock clock;
  std::unique_ptr<SimDeviceLibrary> library = LoadSimDeviceLibrary(sim.toStdString(), clock, &error);
  if (!library) {
    std::fprintf(stderr, "%s: %s\n", sim.toUtf8().constData(), error.c_str());
    return 2;
  }
  QtDialogHost host(*library);
  ZOZIUpgradeDlg dlg(host, *library, WizardSettings{});
  DlgHandlers handlers(dlg);
  host.SetHandlers(&handlers);
  WizardWindow& window = host.Window();
  auto click = [&window](int id) { window.ControlAs<QAbstractButton>(id)->click(); };
  bool ok = true;

  // Every box is answered with its default button; the first one that opens while the window
  // waits is pictured first, with the pointer moved onto it.
  bool statusTaken = statusBox.isEmpty();
  QPointer<QMessageBox> lastBox;
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || box == lastBox.data()) return;
    lastBox = box;
    if (statusTaken || window.cursor().shape() != Qt::WaitCursor) return box->defaultButton()->click();
    statusTaken = true;
    QCursor::setPos(box->mapToGlobal(QPoint(box->width() / 4, box->height() * 3 / 4)));
    QTimer::singleShot(400, box, [&, box] {
      ok = SaveBoxWithPointer(window, *box, statusBox) && ok;
      box->defaultButton()->click();
    });
  });
  boxes.start(50);

  // Each part's page (page 2): its picture, then one press of Next. A page seen again for the
  // same part would need a second press.
  int pressed = 0;  // parts whose page was answered
  int presses = 0;
  QTimer parts;
  QObject::connect(&parts, &QTimer::timeout, [&] {
    auto* next = window.ControlAs<QAbstractButton>(ctl::kNext);
    if (dlg.m_step != 2 || !window.isVisible() || !next->isVisible() || !next->isEnabled()) return;
    if (BoxOpen(window)) return;
    const int part = dlg.m_partsLeft == 0 ? 1 : dlg.m_partCount - dlg.m_partsLeft + 1;
    if (part == pressed) {
      std::fprintf(stderr, "part %d waits for a second press of Next\n", part);
      ok = false;
    }
    pressed = part;
    const QString path = part == 2 ? secondPage : part == 3 ? thirdPage : QString();
    parts.stop();
    QTimer::singleShot(300, [&, path] {
      if (!path.isEmpty()) ok = Save(window, path) && ok;
      ++presses;
      click(ctl::kNext);
      parts.start(50);
    });
  });

  dlg.OnInitDialog();
  if (host.Ended()) return 1;
  QTimer::singleShot(500, [&] {
    auto* list = window.ControlAs<QTreeWidget>(ctl::kDeviceList);
    if (list->topLevelItemCount() > terminal) list->setCurrentItem(list->topLevelItem(terminal));
    click(ctl::kNext);  // to the package page
    QTimer::singleShot(300, [&] {
      click(ctl::kNext);  // accept the package
      parts.start(50);
    });
  });
  // Ends when Finish or Cancel is all that is left, or after two minutes.
  bool finished = false;
  QTimer end;
  QObject::connect(&end, &QTimer::timeout, [&] {
    finished = window.ControlAs<QAbstractButton>(ctl::kFinish)->isVisible();
    const bool failed =
        !window.ControlAs<QAbstractButton>(ctl::kNext)->isVisible() && dlg.m_installPhase == 255;
    if ((finished || failed) && !BoxOpen(window)) host.EndDialog(kDialogCancel);
  });
  end.start(200);
  QTimer::singleShot(120000, [&] {
    std::fprintf(stderr, "the installation did not come to an end in time (page %d, phase %d, status %d)\n",
                 dlg.m_step, dlg.m_installPhase, dlg.m_installStatus);
    ok = false;
    host.EndDialog(kDialogCancel);
  });
  host.Exec();
  std::printf("%s after %d part(s) of %d; presses of Next after the package page: %d\n",
              finished ? "finished" : "ended", dlg.m_partCount - dlg.m_partsLeft, dlg.m_partCount, presses);
  if (finished && presses != dlg.m_partCount) ok = false;
  if (!statusTaken) {
    std::fprintf(stderr, "no message box opened while the window waited\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
