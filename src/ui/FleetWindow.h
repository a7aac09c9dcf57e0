#pragma once
// The window for several terminals: the attached terminals with a tick box each and the
// package's verdict for each, then a row per terminal while their runs go on, then the table
// of the results. It is a view of the fleet runner the console uses (one --cli --json run
// per terminal), driven from the event loop by the runs' pipes; it installs nothing itself.
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/PpuTypes.h"
#include "cli/CliList.h"
#include "fleet/FleetRunner.h"
#include "fleet/FleetStart.h"
#include "fleet/FleetVerdict.h"
#include "texts/FleetTexts.h"
#include "wizard/WizardSettings.h"

class DeviceLibrary;
class QLabel;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QTableWidget;
class QTimer;

struct FleetWindowSetup {
  // --package, --backup pattern, --device/--all/--model, --jobs and what each run is handed.
  FleetRequest request;
  std::string historyFile;
  std::function<std::string()> supportReport;  // empty: not offered
};

class FleetWindow : public QDialog, private FleetObserver {
  Q_OBJECT

 public:
  enum class Stage { Prepare, Running, Ended };

  FleetWindow(DeviceLibrary& library, const WizardSettings& settings, FleetWindowSetup setup,
              texts::Language language, QWidget* parent = nullptr);
  ~FleetWindow() override;

  // The fleet's exit code once it ran; kCliNotStarted when the window closed before a start.
  int ExitCode() const { return m_exitCode; }
  Stage CurrentStage() const { return m_stage; }

  // The terminals as they are attached now (also on hot-plug and on a timer while no run goes).
  void Refresh();
  // Starts the ticked terminals' runs when the package fits one of them; false otherwise.
  bool StartRuns();
  // Asks (default No), then brings every run to its safe point.
  void AskToStop();
  // Without asking: a stop signal of the process.
  void StopRuns(int sig);

  // Asked before a stop; the default shows the question box.
  std::function<bool()> confirmStop;

  // For tests and the screenshots.
  QTableWidget* Table() const { return m_table.get(); }
  QLabel* Status() const { return m_status.get(); }
  QPushButton* StartButton() const { return m_start.get(); }
  QLineEdit* PackageEdit() const { return m_package.get(); }
  QLineEdit* FolderEdit() const { return m_folder.get(); }
  void SetTicked(const std::string& id, bool ticked);
  // The runs' reports once started (null before).
  const std::vector<TerminalReport>* RunReports() const { return m_reports; }

 protected:
  void reject() override;  // Escape and the close box
  void closeEvent(QCloseEvent* event) override;

 private:
  // FleetObserver: what the runner tells.
  void Begin(const std::vector<TerminalReport>* reports) override;
  void Event(const TerminalReport& report, const nlohmann::json& event) override;
  void ErrorLine(const TerminalReport& report, const std::string& line) override;
  void Decided(const TerminalReport& report) override;
  void RunEnded(const TerminalReport& report) override;
  void Note(const std::string& text) override;
  void Tick(uint64_t nowMs) override;
  void Finish(int exitCode, uint64_t nowMs) override;

  std::string T(texts::FleetText text, const std::vector<std::string>& arguments = {}) const;
  void BuildLayout();
  void LoadPackage();
  void ShowTerminals();
  void UpdateVerdicts();
  std::string BackupPattern() const;
  void ShowRunRow(size_t index);
  void ShowEndTable(uint64_t nowMs);
  void SyncNotifiers();
  void OnRunsReadable();
  void ShowHistory();
  void SaveSupportReport();

  DeviceLibrary& m_library;
  const WizardSettings& m_settings;
  FleetWindowSetup m_setup;
  texts::Language m_language;
  Stage m_stage = Stage::Prepare;
  int m_exitCode;

  struct Listed {
    AttachedTerminal terminal;
    bool ticked = true;
    bool factsRead = false;
    TerminalFacts facts;
    PackageVerdict verdict;
  };
  std::vector<Listed> m_listed;
  std::string VerdictText(const PackageVerdict& verdict, const Listed& listed) const;
  std::string m_loadedPackage;  // the path m_packageFacts is of
  std::unique_ptr<PpuPackage> m_packageData;
  std::unique_ptr<PackageFacts> m_packageFacts;
  std::string m_packageProblem;

  std::unique_ptr<FleetRunner> m_runner;
  const std::vector<TerminalReport>* m_reports = nullptr;
  // A notifier may go while its own signal runs: it is deleted once the loop is back.
  struct LaterDeleter {
    void operator()(QObject* object) const;
  };
  std::map<int, std::unique_ptr<QSocketNotifier, LaterDeleter>> m_notifiers;

  std::unique_ptr<QTableWidget> m_table;
  std::unique_ptr<QLabel> m_packageLabel, m_folderLabel, m_patternLabel, m_hint, m_status;
  std::unique_ptr<QLineEdit> m_package, m_folder, m_pattern;
  std::unique_ptr<QPushButton> m_browse, m_history, m_report, m_start, m_stop, m_close;
  std::unique_ptr<QTimer> m_refresh;
  std::unique_ptr<QSocketNotifier> m_deviceNotifier;
};
