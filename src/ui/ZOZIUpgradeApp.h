#pragma once
// The application object of the window mode: the one QApplication of the process. It shows
// the problems found before the wizard could start and then runs the wizard modally; the
// program ends when the wizard's dialog ends.
#include <QApplication>
#include <functional>
#include <optional>
#include <string>

#include "texts/StartupNotices.h"
#include "ui/FleetWindow.h"
#include "wizard/WizardSettings.h"

class DeviceLibrary;

// The window's command of the support report (beside About and History...).
constexpr unsigned kCmdSupportReport = 48;
// The window's command that opens the window for several terminals.
constexpr unsigned kCmdSeveralTerminals = 64;

class ZOZIUpgradeApp : public QApplication {
 public:
  ZOZIUpgradeApp(int& argc, char** argv);

  // Whether a display to open windows on is named (or another platform chosen): the toolkit
  // ends the program when it cannot open one.
  static bool DisplayConfigured();

  // A problem found before the wizard could start, in a box of its own (no window is open
  // yet), in the user's language and with what to do.
  void ShowStartupProblem(texts::StartupProblem problem, const std::string& reason);

  // Runs the wizard modally over the terminals of `library`. Always false: there is nothing
  // left to run once the dialog has ended, whatever its result (see DialogResult).
  bool InitInstance(DeviceLibrary& library, const WizardSettings& settings);

  // What "Save support report..." in the window's context menu writes about the attempt
  // chosen (an attempt id, empty for none); without it the entry is not offered.
  void SetSupportReport(std::function<std::string(const std::string& attempt)> report) {
    m_supportReport = std::move(report);
  }

  // What "Update several terminals..." in the wizard's context menu opens with; without it
  // the entry is not offered.
  void SetFleetWindow(FleetWindowSetup setup) { m_fleetSetup = std::move(setup); }

  // The window for several terminals alone (--all, several --device): the fleet's exit code.
  int RunFleetWindow(DeviceLibrary& library, const WizardSettings& settings);

  // The result the dialog ended with: kDialogOk (Finish) or kDialogCancel.
  int DialogResult() const { return m_dialogResult; }

 private:
  // The window for several terminals as set, with the support report of the window's menu
  // (about the newest failed attempt), wherever it is opened from.
  std::optional<FleetWindowSetup> FleetSetup() const;

  int m_dialogResult = 0;
  std::function<std::string(const std::string&)> m_supportReport;
  std::optional<FleetWindowSetup> m_fleetSetup;
};
