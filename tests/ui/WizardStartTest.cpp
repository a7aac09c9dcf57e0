// The wizard started in the real window: both start notices come before the window shows,
// a declined welcome ends the run without it, and the window opens laid out in the
// system's language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "support/FakeDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/UiTestSupport.h"
#include "ui/WizardHandlers.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using ui_test::ModalAnswerer;

// One complete start of the wizard, its members in dependency order: the host uses the library,
// the dialog both, the handlers the dialog. The actions from Answer hold this, so a Start must
// outlive the ModalAnswerer that runs them.
struct Start {
  testing_support::FakeDeviceLibrary library;
  QtDialogHost host{library};
  ZOZIUpgradeDlg dlg{host, library, WizardSettings{}};
  DlgHandlers handlers{dlg};
  std::vector<std::string> captions;
  std::vector<bool> windowShownDuringBox;

  Start() { host.SetHandlers(&handlers); }
  // Answers each box by the role of the button to press, noting what was shown meanwhile.
  ModalAnswerer::Action Answer(QMessageBox::ButtonRole role) {
    return [this, role](QWidget& w) {
      // The cast is unchecked: a modal window handed to this action must be a message box. Caption
      // and visibility are noted before the click, which closes the box.
      auto& box = static_cast<QMessageBox&>(w);
      captions.push_back(box.windowTitle().toStdString());
      windowShownDuringBox.push_back(host.Window().isVisible());
      for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == role) b->click();
    };
  }
};

TEST(WizardStart, NoticesComeBeforeTheWindowWhichOpensInTheSystemLanguage) {
  const struct {
    const char* languageId;
    const char* caption;
    const char* next;
  } cases[] = {
      {"0x0409", "VESK 710 M online Firmware-Update Wizard", "&Next >"},
      {"0x0807", "VESK 710 M online Firmware-Update Assistent", "&Weiter >"},
      {"0x040C", "Assistant de mise à jour configuration pour lecteurs de carte VESK eHealth", "&Suivant >"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languageId);
    // Set before Start is built, so that the whole start sees it.
    qputenv("ZOZI_LANGUAGE_ID", c.languageId);
    Start start;
    start.library.terminals = {{"VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "0071000123"}};
    // OnInitDialog does not return while a box is open, so the answerer must already be polling.
    // It holds one action per expected box; a further box would find none and stay open.
    ModalAnswerer answerer({start.Answer(QMessageBox::AcceptRole), start.Answer(QMessageBox::AcceptRole)});
    start.dlg.OnInitDialog();
    // Two entries mean exactly two boxes were answered, both with the window still hidden.
    EXPECT_EQ(start.windowShownDuringBox, (std::vector<bool>{false, false}));
    EXPECT_EQ(start.dlg.Result(), 0);
    EXPECT_FALSE(start.host.Ended());

    WizardWindow& window = start.host.Window();
    EXPECT_EQ(window.windowTitle().toStdString(), c.caption);
    EXPECT_EQ(start.host.GetText(ctl::kNext), c.next);
    EXPECT_FALSE(window.windowIcon().isNull());
    // The banner is decoded when the window is shown, after the notices.
    EXPECT_TRUE(window.ControlAs<QLabel>(ctl::kBanner)->pixmap().isNull());
    window.show();
    EXPECT_FALSE(window.ControlAs<QLabel>(ctl::kBanner)->pixmap().isNull());
    EXPECT_EQ(window.ControlAs<QTreeWidget>(ctl::kDeviceList)->columnCount(), 3);
    for (int hidden : {ctl::kDownloadText, ctl::kUploadText, ctl::kSpinner, ctl::kProgress, ctl::kNoticeText})
      EXPECT_FALSE(start.host.IsVisible(hidden)) << hidden;
    EXPECT_FALSE(start.host.IsEnabled(ctl::kNext));
    EXPECT_EQ(window.Control(ctl::kNoticeText)->font().pixelSize(), 12);
    start.host.EndDialog(kDialogCancel);
  }
  // Reached even when a check fails, as the loop uses only EXPECT; later tests in this process
  // must not inherit the last language.
  qunsetenv("ZOZI_LANGUAGE_ID");
}

TEST(WizardStart, DecliningTheWelcomeEndsTheRunWithoutTheWindow) {
  Start start;
  // The first action refuses the welcome, the second confirms the notice that follows.
  ModalAnswerer answerer({start.Answer(QMessageBox::RejectRole), start.Answer(QMessageBox::AcceptRole)});
  start.dlg.OnInitDialog();
  EXPECT_EQ(start.captions.size(), 2u) << "welcome, then the abort notice";
  EXPECT_EQ(start.dlg.Result(), kDialogCancel);
  EXPECT_TRUE(start.host.Ended());
  // The dialog has already ended, so Exec must return the cancel result at once; were it to open
  // the window, nothing here would close it.
  EXPECT_EQ(start.host.Exec(), kDialogCancel);
  EXPECT_EQ(start.windowShownDuringBox, (std::vector<bool>{false, false}));
  EXPECT_FALSE(start.host.Window().isVisible());
}

}  // namespace
