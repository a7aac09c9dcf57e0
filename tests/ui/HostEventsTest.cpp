// Timers, bus notifications, modal boxes and the end of the run: while a box is open the
// wizard still gets its timer ticks and device changes, and nothing reaches it after its end.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "device/DeviceNotification.h"
#include "support/FakeDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/QtTranslations.h"
#include "ui/UiTestSupport.h"
#include "wizard/ControlIds.h"

namespace {

using ui_test::ModalAnswerer;
using ui_test::ProcessEventsFor;
using ui_test::RecordingHandlers;

class HostEvents : public testing::Test {
 protected:
  HostEvents() { host.SetHandlers(&handlers); }
  // Makes the fake library hold one notification that is due now.
  void QueueNotification(const char* interfaceClass, const std::string& name) {
    library.events.pending.push_back({kDbtDeviceArrival, MakeInterfaceRecord(interfaceClass, name)});
    library.events.due = SteadyClock().NowMs();
  }

  testing_support::FakeDeviceLibrary library;
  QtDialogHost host{library};
  RecordingHandlers handlers;
};

// Presses a button of the box after it has been open for `ms`.
ModalAnswerer::Action PressAfter(int ms, QMessageBox::ButtonRole role) {
  return [ms, role](QWidget& w) {
    auto& box = static_cast<QMessageBox&>(w);
    QTimer::singleShot(ms, &box, [&box, role] {
      for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == role) b->click();
    });
  };
}

// A stop signal while a box waits for its answer (the welcome notice before the window shows):
// the wizard ends, the box closes as with Escape, and no further box opens.
TEST_F(HostEvents, AStopSignalClosesTheOpenBoxWithTheWizard) {
  struct EndingHandlers : ui_test::RecordingHandlers {
    QtDialogHost* host = nullptr;
    void OnStopRequest(bool signal) override {
      calls.push_back(signal ? "StopSignal" : "Close");
      host->EndDialog(kDialogCancel);
    }
  } ending;
  ending.host = &host;
  host.SetHandlers(&ending);
  ModalAnswerer answerer({[this](QWidget&) { QTimer::singleShot(50, [this] { host.RequestStop(); }); }});
  EXPECT_EQ(host.MessageBox("Welcome", "caption", MsgButtons::OkCancel, MsgIcon::Question),
            MsgAnswer::Cancel);
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(ending.calls, std::vector<std::string>{"StopSignal"});
  // Would wait for ever if it opened: nothing answers it.
  EXPECT_EQ(host.MessageBox("Aborted", "caption", MsgButtons::Ok, MsgIcon::Information), MsgAnswer::Ok);
}

TEST_F(HostEvents, TimerKeepsFiringWhileAMessageBoxIsOpen) {
  EXPECT_EQ(host.SetTimer(ctl::kTimerSpin, 10), ctl::kTimerSpin);
  ModalAnswerer answerer({PressAfter(200, QMessageBox::AcceptRole)});
  EXPECT_EQ(host.MessageBox("text", "caption", MsgButtons::Ok, MsgIcon::Information), MsgAnswer::Ok);
  EXPECT_GE(handlers.timers.size(), 5u);

  host.KillTimer(ctl::kTimerSpin);
  const size_t ticks = handlers.timers.size();
  ProcessEventsFor(60);
  EXPECT_EQ(handlers.timers.size(), ticks);
}

TEST_F(HostEvents, TimerStoppedFromItsOwnHandlerStaysStopped) {
  handlers.whileTimer = [&](unsigned id) { host.KillTimer(id); };
  host.SetTimer(ctl::kTimerStatus, 5);
  ProcessEventsFor(80);
  EXPECT_EQ(handlers.timers, std::vector<unsigned>{ctl::kTimerStatus});
}

TEST_F(HostEvents, MessageBoxesAnswerAsThePlatformsDo) {
  struct Case {
    MsgButtons buttons;
    MsgIcon icon;
    bool escape;  // else the default button is clicked
    MsgAnswer answer;
    QMessageBox::Icon shownIcon;
    int buttonCount;
  } cases[] = {
      {MsgButtons::OkCancel, MsgIcon::Question, true, MsgAnswer::Cancel, QMessageBox::Question, 2},
      {MsgButtons::OkCancel, MsgIcon::Question, false, MsgAnswer::Ok, QMessageBox::Question, 2},
      // Replacing a file cannot be undone: Enter keeps it.
      {MsgButtons::OkCancelSafe, MsgIcon::Question, false, MsgAnswer::Cancel, QMessageBox::Question, 2},
      {MsgButtons::Ok, MsgIcon::Error, true, MsgAnswer::Ok, QMessageBox::Critical, 1},
      {MsgButtons::Ok, MsgIcon::None, false, MsgAnswer::Ok, QMessageBox::NoIcon, 1},
      {MsgButtons::Ok, MsgIcon::Information, false, MsgAnswer::Ok, QMessageBox::Information, 1},
  };
  for (const Case& c : cases) {
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    QString caption;
    ModalAnswerer answerer({[&](QWidget& w) {
      auto& box = static_cast<QMessageBox&>(w);
      icon = box.icon();
      buttons = static_cast<int>(box.buttons().size());
      caption = box.windowTitle();
      if (c.escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
      } else {
        box.defaultButton()->click();
      }
    }});
    EXPECT_EQ(host.MessageBox("Text", "zozi-upgrade", c.buttons, c.icon), c.answer);
    EXPECT_EQ(icon, c.shownIcon);
    EXPECT_EQ(buttons, c.buttonCount);
    EXPECT_EQ(caption, QStringLiteral("zozi-upgrade"));
  }
}

TEST_F(HostEvents, CancelButtonSpeaksTheSystemLanguage) {
  for (const auto& [id, text] :
       {std::pair{"0x0407", "Abbrechen"}, {"0x040C", "Annuler"}, {"0x0409", "Cancel"}}) {
    qputenv("ZOZI_LANGUAGE_ID", id);
    QString cancel;
    ModalAnswerer answerer({[&](QWidget& w) {
      auto& box = static_cast<QMessageBox&>(w);
      for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == QMessageBox::RejectRole) cancel = b->text();
      box.defaultButton()->click();
    }});
    host.MessageBox("Text", "Caption", MsgButtons::OkCancel, MsgIcon::Question);
    EXPECT_EQ(cancel, QString::fromUtf8(text));
  }
  qunsetenv("ZOZI_LANGUAGE_ID");
}

// The details of a box sit behind Qt's own button, which speaks the wizard's language once
// Qt's translations are installed; English needs none.
TEST_F(HostEvents, DetailsSitBehindQtsOwnButtonInTheWizardsLanguage) {
  const auto detailsButton = [](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons())
      if (box.buttonRole(b) == QMessageBox::ActionRole) return b->text();
    return QString();
  };
  EXPECT_EQ(InstallQtTranslations(texts::Language::English), nullptr);
  QString english, german, details, text;
  ModalAnswerer answerer({[&](QWidget& w) {
                            auto& box = static_cast<QMessageBox&>(w);
                            english = detailsButton(box);
                            details = box.detailedText();
                            text = box.text();
                            box.defaultButton()->click();
                          },
                          [&](QWidget& w) {
                            auto& box = static_cast<QMessageBox&>(w);
                            german = detailsButton(box);
                            box.defaultButton()->click();
                          }});
  host.DetailedMessageBox("Please choose a download file!", "Why", "zozi-upgrade", MsgButtons::Ok,
                          MsgIcon::Error);
  EXPECT_EQ(text, QStringLiteral("Please choose a download file!"));
  EXPECT_EQ(details, QStringLiteral("Why"));
  {
    const std::unique_ptr<QTranslator> qtTexts = InstallQtTranslations(texts::Language::German);
    ASSERT_NE(qtTexts, nullptr) << "Qt's German translations (qt6-translations-l10n) are missing";
    host.DetailedMessageBox("Text", "Why", "zozi-upgrade", MsgButtons::Ok, MsgIcon::Error);
  }
  InstallQtTranslations(texts::Language::English);
  EXPECT_FALSE(english.isEmpty());
  EXPECT_FALSE(german.isEmpty());
  EXPECT_NE(german, english);
}

TEST_F(HostEvents, NotificationsReachTheWizardOnlyForRegisteredClasses) {
  const std::string usbName =
      "\\\\?\\usb#vid_2ab7&pid_0710#0071000123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  QueueNotification(kGuidSmartCardReader, "reader");
  QueueNotification(kGuidUsbDevice, usbName);
  // Classes compare without regard to letter case.
  const NotifyHandle usb = host.RegisterDeviceNotification("{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  EXPECT_NE(usb, 0u);
  ProcessEventsFor(100);
  ASSERT_EQ(handlers.deviceRecords.size(), 1u);
  EXPECT_EQ(handlers.deviceRecords[0], MakeInterfaceRecord(kGuidUsbDevice, usbName));

  EXPECT_TRUE(host.UnregisterDeviceNotification(usb));
  EXPECT_FALSE(host.UnregisterDeviceNotification(usb));
  QueueNotification(kGuidUsbDevice, "again");
  host.SetTimer(9, 5);  // any handler looks again when the next notification is due
  ProcessEventsFor(100);
  EXPECT_EQ(handlers.deviceRecords.size(), 1u);
  EXPECT_TRUE(library.events.pending.empty()) << "taken, not left to pile up";
}

TEST_F(HostEvents, NotificationArrivesWhileAHandlersMessageBoxIsOpen) {
  host.RegisterDeviceNotification(kGuidUsbDevice);
  size_t seenWhileOpen = 0;
  handlers.whileTimer = [&](unsigned id) {
    host.KillTimer(id);
    // As a status poll that sees the terminal leave the bus and then reports it.
    QueueNotification(kGuidUsbDevice, "terminal");
    ModalAnswerer answerer({PressAfter(150, QMessageBox::AcceptRole)});
    host.MessageBox("Result", "zozi-upgrade", MsgButtons::Ok, MsgIcon::Error);
    seenWhileOpen = handlers.deviceRecords.size();
  };
  host.SetTimer(ctl::kTimerStatus, 5);
  ProcessEventsFor(300);
  EXPECT_EQ(seenWhileOpen, 1u);
}

TEST_F(HostEvents, WaitCursorIsBalanced) {
  host.BeginWaitCursor();
  host.BeginWaitCursor();
  EXPECT_EQ(host.Window().cursor().shape(), Qt::WaitCursor);
  host.EndWaitCursor();
  EXPECT_EQ(host.Window().cursor().shape(), Qt::WaitCursor);
  host.EndWaitCursor();
  host.EndWaitCursor();
  EXPECT_EQ(host.Window().cursor().shape(), Qt::ArrowCursor);
}

// The wait cursor belongs to the window; a box that waits for the user shows the arrow.
TEST_F(HostEvents, MessageBoxDuringAWaitShowsTheArrow) {
  host.Window().show();  // the box then opens over the window, as during an installation
  host.BeginWaitCursor();
  Qt::CursorShape boxCursor = Qt::BlankCursor;
  bool overridden = true;
  ModalAnswerer answerer({[&](QWidget& box) {
    boxCursor = box.cursor().shape();
    overridden = QApplication::overrideCursor() != nullptr;
    PressAfter(0, QMessageBox::AcceptRole)(box);
  }});
  host.MessageBox("text", "caption", MsgButtons::Ok, MsgIcon::Error);
  EXPECT_EQ(boxCursor, Qt::ArrowCursor);
  EXPECT_FALSE(overridden);
  EXPECT_EQ(host.Window().cursor().shape(), Qt::WaitCursor);
  host.EndWaitCursor();
  host.Window().hide();
}

TEST_F(HostEvents, EndedBeforeTheRunTheWindowIsNeverShown) {
  host.SetTimer(ctl::kTimerSpin, 5);
  host.BeginWaitCursor();
  host.EndDialog(kDialogCancel);
  EXPECT_EQ(host.Exec(), kDialogCancel);
  EXPECT_FALSE(host.Window().isVisible());
  EXPECT_EQ(host.Window().cursor().shape(), Qt::ArrowCursor);
  ProcessEventsFor(40);
  EXPECT_TRUE(handlers.timers.empty());
}

TEST_F(HostEvents, EndFromAHandlerEndsTheModalRun) {
  handlers.whileTimer = [&](unsigned) { host.EndDialog(kDialogOk); };
  host.SetTimer(ctl::kTimerRecheck, 20);
  host.SetTimer(ctl::kTimerSpin, 30);
  EXPECT_EQ(host.Exec(), kDialogOk);
  EXPECT_FALSE(host.Window().isVisible());
  ProcessEventsFor(80);
  EXPECT_EQ(handlers.timers.size(), 1u) << "no timer after the end";
}

}  // namespace
