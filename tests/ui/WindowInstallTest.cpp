// A three-part package installed in the real window on a simulated terminal that can upload:
// after the package page each part waits on its own page, and one press of Next starts it;
// on the last page Finish has the focus and Enter presses it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "ShotSupport.h"
#include "device/Clock.h"
#include "device/sim/SimDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/WizardHandlers.h"
#include "ui/WizardWindow.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// A quick terminal that can upload its firmware (DFU attribute 2).
constexpr const char* kTerminals = R"({"terminals": [
  {"id": "0071000456", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0", "fw": "4.7.0",
   "loader": "1.3.0", "deviceNumber": 12345, "infoTail": " VESK 710 M online", "dfuAttributes": 15,
   "firmwareSize": 4096, "pin": [{"status": 0, "ms": 100}],
   "timing": {"initMs": 100, "downloadMs": 300, "holdAt100Ms": 100, "restartMs": 200}}
]})";

TEST(WindowInstall, EachPartStartsWithOnePressOfNext) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));  // the package page lists the current folder
  std::string error;
  ASSERT_TRUE(WriteInstallPackage("Update_4.7.1.ppu", &error, 3)) << error;
  std::ofstream("terminals.json") << kTerminals;
  SteadyClock clock;
  std::unique_ptr<SimDeviceLibrary> library = LoadSimDeviceLibrary("terminals.json", clock, &error);
  ASSERT_TRUE(library) << error;

  QtDialogHost host(*library);
  ZOZIUpgradeDlg dlg(host, *library, WizardSettings{});
  DlgHandlers handlers(dlg);
  host.SetHandlers(&handlers);
  WizardWindow& window = host.Window();
  auto button = [&window](int id) { return window.ControlAs<QAbstractButton>(id); };

  // Every box is answered with its default button; each part's page, once Next can be pressed
  // on it, gets one press, and the part it was pressed for is noted.
  std::vector<int> pressedFor;
  bool finished = false;
  QWidget* focusAtEnd = nullptr;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible())
      return box->defaultButton()->click();
    if (modal != nullptr && modal != &window) return;
    if (button(ctl::kFinish)->isVisible()) {
      if (finished) return;
      finished = true;
      focusAtEnd = window.focusWidget();
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(focusAtEnd != nullptr ? focusAtEnd : &window, &enter);
      return;
    }
    if (dlg.m_step != 2 || !button(ctl::kNext)->isVisible() || !button(ctl::kNext)->isEnabled()) return;
    pressedFor.push_back(dlg.m_partsLeft == 0 ? 1 : dlg.m_partCount - dlg.m_partsLeft + 1);
    button(ctl::kNext)->click();
  });
  poll.start(20);
  QTimer::singleShot(60000, [&] { host.EndDialog(kDialogCancel); });

  dlg.OnInitDialog();
  ASSERT_FALSE(host.Ended());
  QTimer::singleShot(100, [&] {
    auto* list = window.ControlAs<QTreeWidget>(ctl::kDeviceList);
    list->setCurrentItem(list->topLevelItem(0));
    button(ctl::kNext)->click();  // to the package page
    button(ctl::kNext)->click();  // the package is accepted: page 2 of the first part
  });
  const int result = host.Exec();
  QDir::setCurrent(before);

  EXPECT_TRUE(finished) << "page " << dlg.m_step << ", phase " << dlg.m_installPhase;
  EXPECT_EQ(result, kDialogOk) << "Enter on the last page presses Finish";
  EXPECT_EQ(focusAtEnd, button(ctl::kFinish)) << "Space presses the button with the focus";
  EXPECT_EQ(pressedFor, (std::vector<int>{1, 2, 3}));
}

}  // namespace
