/*
 * Runs either the wizard or the window for several terminals and blocks until it ends. Both paths
 * install Qt's translations, build their window, tie the stop signals to the event loop with a
 * socket notifier and enter a modal loop. In the wizard's case a handler object sits between host
 * and wizard: it serves the window commands it knows and passes the others on. The support report
 * and the fleet setup have to be set before either path starts, since the setup is copied and the
 * menu entries are chosen there.
 */
#include "ui/ZOZIUpgradeApp.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <functional>
#include <optional>

#include "cli/SupportReport.h"
#include "install/StopSignals.h"
#include "texts/FleetTexts.h"
#include "texts/HistoryTexts.h"
#include "texts/HostTexts.h"
#include "texts/Language.h"
#include "ui/HistoryWindow.h"
#include "ui/QtDialogHost.h"
#include "ui/QtTranslations.h"
#include "ui/StartupProblemBox.h"
#include "ui/WizardHandlers.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// The window's own menu entries beside the wizard's: the installation history and the
// support report.
class WindowHandlers : public DlgHandlers {
 public:
  // The dialog, the host, the settings and the fleet setup are kept as references, so they must
  // outlive this object, and `fleet` must not be a temporary. The history file name and the report
  // function are copies.
  WindowHandlers(ZOZIUpgradeDlg& dlg, QtDialogHost& host, const WizardSettings& settings,
                 std::function<std::string(const std::string&)> supportReport,
                 const std::optional<FleetWindowSetup>& fleet)
      : DlgHandlers(dlg),
        m_dlg(dlg),
        m_host(host),
        m_settings(settings),
        m_historyFile(settings.historyFile),
        m_supportReport(std::move(supportReport)),
        m_fleet(fleet) {}
  // The fleet command counts only while a setup exists; without one it falls through to the
  // wizard's own handler like an unknown command.
  void OnSysCommand(unsigned commandId) override {
    if (commandId == kCmdHistory)
      m_host.ShowHistory(m_historyFile);
    else if (commandId == kCmdSeveralTerminals && m_fleet)
      m_host.ShowFleetWindow(*m_fleet, m_settings);
    else if (commandId == kCmdSupportReport)
      SaveSupportReport();
    else
      DlgHandlers::OnSysCommand(commandId);
  }

 private:
  void SaveSupportReport() {
    const std::optional<std::string> attempt = m_host.ChooseReportAttempt(m_historyFile);
    // No value means the choice was called off. An empty string is a value: it stands for no
    // particular attempt, and the report is still written.
    if (!attempt) return;
    FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "txt";
    request.initialName = "zozi-upgrade-support-report.txt";
    request.filter = "Text (*.txt) |*.txt|All Files (*.*) |*.*||";
    const std::optional<std::string> path = m_host.FileDialog(request);
    // Leaves before the report is built, so a cancelled file dialog costs nothing and writes
    // nothing.
    if (!path || path->empty()) return;
    std::string error;
    const texts::Language language = m_dlg.WindowLanguage();
    // The write comes first in the condition, so `error` is already filled when the failure text
    // below reads it.
    if (WriteSupportReport(*path, m_supportReport(*attempt), &error))
      m_host.MessageBox(texts::HostTextFor(texts::HostText::SupportReportSaved, language, *path),
                        m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Information);
    else
      m_host.MessageBox(texts::HostTextFor(texts::HostText::SupportReportFailed, language, error),
                        m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
  }

  ZOZIUpgradeDlg& m_dlg;
  QtDialogHost& m_host;
  const WizardSettings& m_settings;
  std::string m_historyFile;
  std::function<std::string(const std::string&)> m_supportReport;
  const std::optional<FleetWindowSetup>& m_fleet;
};

}  // namespace

ZOZIUpgradeApp::ZOZIUpgradeApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The modal loops decide when the program ends, not the last closed window: the start-up
  // boxes and the start notices are shown while no other window is open.
  setQuitOnLastWindowClosed(false);
}

bool ZOZIUpgradeApp::DisplayConfigured() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set: DISPLAY="" with
    // WAYLAND_DISPLAY=wayland-0 is decided by the second name.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void ZOZIUpgradeApp::ShowStartupProblem(texts::StartupProblem problem, const std::string& reason) {
  ShowStartupProblemBox(problem, reason);
}

std::optional<FleetWindowSetup> ZOZIUpgradeApp::FleetSetup() const {
  std::optional<FleetWindowSetup> setup = m_fleetSetup;
  // Changes the copy, not the member. The function captures `this`, so the returned setup must not
  // be used after the application object is gone; the empty attempt id asks for the report without
  // a chosen attempt.
  if (setup && m_supportReport) setup->supportReport = [this] { return m_supportReport(std::string()); };
  return setup;
}

int ZOZIUpgradeApp::RunFleetWindow(DeviceLibrary& library, const WizardSettings& settings) {
  const texts::Language language = texts::LanguageFromId(texts::SystemLanguageId());
  // Declared before the window so that it is destroyed after it: a QTranslator that is destroyed
  // is also taken out of the application.
  const std::unique_ptr<QTranslator> qtTexts = InstallQtTranslations(language);
  FleetWindow window(library, settings, FleetSetup().value_or(FleetWindowSetup{}), language);
  // SIGTERM, SIGHUP and SIGINT reach every run's safe point, as Stop does, without a question.
  StopSignals stopSignals;
  // Declared after the window and the stop signals, so it is destroyed before them and its lambda
  // cannot run with dead references.
  std::unique_ptr<QSocketNotifier> stopNotifier;
  if (stopSignals.WakeFd() >= 0) {
    stopNotifier = std::make_unique<QSocketNotifier>(stopSignals.WakeFd(), QSocketNotifier::Read);
    QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, [&] {
      // The notifier keeps firing while the descriptor is readable, so the wake-up is taken off it
      // before anything else.
      stopSignals.Drain();
      // Running passes the signal on and the modal loop continues until the window ends; Prepare
      // closes the window at once; in another stage the signal changes nothing here.
      if (window.CurrentStage() == FleetWindow::Stage::Running)
        window.StopRuns(StopSignals::Last());
      else if (window.CurrentStage() == FleetWindow::Stage::Prepare)
        window.done(QDialog::Rejected);
    });
  }
  window.show();
  window.exec();
  // The window's own exit code counts, not the value returned by exec().
  return window.ExitCode();
}

bool ZOZIUpgradeApp::InitInstance(DeviceLibrary& library, const WizardSettings& settings) {
  QtDialogHost host(library);
  const std::unique_ptr<QTranslator> qtTexts =
      InstallQtTranslations(texts::LanguageFromId(host.SystemLanguageId()));
  ZOZIUpgradeDlg dlg(host, library, settings);
  const std::optional<FleetWindowSetup> fleet = FleetSetup();
  WindowHandlers handlers(
      dlg, host, settings,
      [&](const std::string& attempt) { return m_supportReport ? m_supportReport(attempt) : std::string(); },
      fleet);
  // Has to come before OnInitDialog, whose notices already wait for the user, so that events
  // arriving then find their handlers.
  host.SetHandlers(&handlers);

  // SIGTERM (logout, shutdown, kill), SIGHUP and SIGINT reach the wizard in its event loop,
  // which stops at its next safe point instead of dying in the middle of a part.
  StopSignals stopSignals;
  std::unique_ptr<QSocketNotifier> stopNotifier;
  if (stopSignals.WakeFd() >= 0) {
    stopNotifier = std::make_unique<QSocketNotifier>(stopSignals.WakeFd(), QSocketNotifier::Read);
    QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, [&] {
      stopSignals.Drain();
      // Only passes the request to the host; the modal loop is not left from here.
      host.RequestStop();
    });
  }

  // The start notices appear before the window; a declined welcome ends the run unseen.
  dlg.OnInitDialog();
  host.AppendSystemMenuItem(
      kCmdHistory,
      texts::LoadHistoryText(texts::HistoryText::MenuEntry, texts::LanguageFromId(host.SystemLanguageId())));
  // The same condition as in OnSysCommand, so the entry is offered only when its command can be
  // served.
  if (fleet)
    host.AppendSystemMenuItem(kCmdSeveralTerminals,
                              texts::FleetTextFor(texts::FleetText::MenuEntry, dlg.WindowLanguage()));
  if (m_supportReport)
    host.AppendSystemMenuItem(
        kCmdSupportReport, texts::HostTextFor(texts::HostText::SupportReportMenuEntry, dlg.WindowLanguage()));
  // The start may already have set a result or ended the host; a modal loop entered then would
  // wait for an end that has already come.
  if (dlg.Result() == 0 && !host.Ended()) host.Exec();
  // A run that ended without a result counts as cancelled: 0 becomes kDialogCancel (2), while
  // kDialogOk (1) stays. DialogResult() is therefore not 0 after this call.
  m_dialogResult = dlg.Result() != 0 ? dlg.Result() : kDialogCancel;
  return false;
}
