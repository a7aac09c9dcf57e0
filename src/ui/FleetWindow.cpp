#include "ui/FleetWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "base/PrintableText.h"
#include "cli/CliExitCodes.h"
#include "cli/CliRunner.h"
#include "cli/SupportReport.h"
#include "device/DeviceLibrary.h"
#include "install/HistoryFile.h"
#include "package/PackageLoader.h"
#include "texts/HistoryTexts.h"
#include "texts/HostTexts.h"
#include "texts/PackageRefusal.h"
#include "ui/HistoryWindow.h"

namespace {

using texts::FleetText;

constexpr int kRefreshMs = 2000;  // the busy state changes without a bus event

// For text that is shown: a control character in a device or package name then appears as \xNN
// instead of acting on the display.
QString Q(const std::string& text) {
  return QString::fromStdString(texts::PrintableText(text));
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FleetWindow::FleetWindow(DeviceLibrary& library, const WizardSettings& settings, FleetWindowSetup setup,
                         texts::Language language, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      m_library(library),
      m_settings(settings),
      m_setup(std::move(setup)),
      m_language(language),
      m_exitCode(kCliNotStarted) {
  setWindowTitle(Q(T(FleetText::Title)));
  // The widgets must exist before Refresh, which reads the package field and ends in
  // ShowTerminals, writing to the table, the status line and Start.
  BuildLayout();
  Refresh();
  // Hot-plug: the bus's own notifications where the backend has a descriptor to watch, and a
  // slow look for what changes without one (a terminal another program took or let go).
  m_refresh = std::make_unique<QTimer>();
  connect(m_refresh.get(), &QTimer::timeout, this, &FleetWindow::Refresh);
  m_refresh->start(kRefreshMs);
  // Under a parent window, or without a descriptor, no notifier is made and changes come in with
  // the timer alone.
  if (const int fd = m_library.Events().WaitFd(); fd >= 0 && parent == nullptr) {
    m_deviceNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_deviceNotifier.get(), &QSocketNotifier::activated, this, [this] {
      // TakeDueEvents stands first so that it runs whatever the stage, not just when a refresh may
      // follow.
      if (!m_library.Events().TakeDueEvents().empty() && m_stage == Stage::Prepare) Refresh();
    });
  }
  confirmStop = [this] {
    QMessageBox box(QMessageBox::Question, Q(T(FleetText::Title)), Q(T(FleetText::StopQuestion)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
}

// The runs end (each at its safe point) before the widgets that show them go.
FleetWindow::~FleetWindow() {
  // Emptied first, so that no notifier is left by the time the runner goes.
  m_notifiers.clear();
  m_runner.reset();
}

std::string FleetWindow::T(FleetText text, const std::vector<std::string>& arguments) const {
  return texts::FleetTextFor(text, m_language, arguments);
}

// The widgets are held by unique_ptr and also become the window's children through the layout. The
// members are destroyed before the QDialog base and take themselves off its list of children, so
// they are not deleted twice.
void FleetWindow::BuildLayout() {
  auto* layout = new QVBoxLayout(this);  // owned by the window
  m_table = std::make_unique<QTableWidget>();
  m_table->verticalHeader()->setVisible(false);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionMode(QAbstractItemView::NoSelection);
  m_table->setWordWrap(false);
  m_table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(m_table.get(), 1);

  // The package and where the backups go, as the command line gave them.
  auto* grid = new QGridLayout();  // owned by the layout
  m_packageLabel = std::make_unique<QLabel>(Q(T(FleetText::Package)));
  m_package = std::make_unique<QLineEdit>(Q(m_setup.request.package));
  m_browse = std::make_unique<QPushButton>(Q(T(FleetText::Browse)));
  m_browse->setAutoDefault(false);
  grid->addWidget(m_packageLabel.get(), 0, 0);
  grid->addWidget(m_package.get(), 0, 1, 1, 2);
  grid->addWidget(m_browse.get(), 0, 3);
  // "/srv/bak/{id}.bak" is shown as folder "/srv/bak" and pattern "{id}.bak"; a path that ends in
  // a slash has no file name and gets that same pattern.
  const std::filesystem::path backup(m_setup.request.backup);
  m_folderLabel = std::make_unique<QLabel>(Q(T(FleetText::BackupFolder)));
  m_folder = std::make_unique<QLineEdit>(QString::fromStdString(backup.parent_path().string()));
  m_patternLabel = std::make_unique<QLabel>(Q(T(FleetText::BackupPattern)));
  m_pattern = std::make_unique<QLineEdit>(QString::fromStdString(
      backup.filename().empty() ? std::string("{id}.bak") : backup.filename().string()));
  grid->addWidget(m_folderLabel.get(), 1, 0);
  grid->addWidget(m_folder.get(), 1, 1);
  grid->addWidget(m_patternLabel.get(), 1, 2);
  grid->addWidget(m_pattern.get(), 1, 3);
  m_hint = std::make_unique<QLabel>(Q(T(FleetText::BackupHint)));
  grid->addWidget(m_hint.get(), 2, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  m_status = std::make_unique<QLabel>();
  m_status->setWordWrap(true);
  layout->addWidget(m_status.get());

  auto* buttons = new QHBoxLayout();  // owned by the layout
  m_history =
      std::make_unique<QPushButton>(Q(texts::LoadHistoryText(texts::HistoryText::MenuEntry, m_language)));
  m_report = std::make_unique<QPushButton>(
      Q(texts::HostTextFor(texts::HostText::SupportReportMenuEntry, m_language)));
  m_start = std::make_unique<QPushButton>(Q(T(FleetText::Start)));
  m_stop = std::make_unique<QPushButton>(Q(T(FleetText::Stop)));
  m_close = std::make_unique<QPushButton>(Q(T(FleetText::Close)));
  // Qt makes buttons in a dialog auto-default, so Enter would press the one with the focus, Close
  // for example; with that off, Enter goes to Start.
  for (QPushButton* b : {m_history.get(), m_report.get(), m_start.get(), m_stop.get(), m_close.get()})
    b->setAutoDefault(false);
  m_start->setDefault(true);  // Enter starts, once the package fits a ticked terminal
  m_report->setVisible(static_cast<bool>(m_setup.supportReport));
  m_stop->setVisible(false);
  buttons->addWidget(m_history.get());
  buttons->addWidget(m_report.get());
  buttons->addStretch(1);
  buttons->addWidget(m_start.get());
  buttons->addWidget(m_stop.get());
  buttons->addWidget(m_close.get());
  layout->addLayout(buttons);

  connect(m_browse.get(), &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, Q(T(FleetText::Package)), m_package->text(),
                                                      QStringLiteral("*.ppu *.PPU"));
    if (file.isEmpty()) return;
    m_package->setText(file);
    // setText does not emit editingFinished, so the verdicts are asked for by hand.
    UpdateVerdicts();
  });
  // editingFinished comes with Enter or when the field loses the focus, so a half-typed path is
  // not loaded at every key.
  connect(m_package.get(), &QLineEdit::editingFinished, this, &FleetWindow::UpdateVerdicts);
  connect(m_start.get(), &QPushButton::clicked, this, &FleetWindow::StartRuns);
  connect(m_stop.get(), &QPushButton::clicked, this, &FleetWindow::AskToStop);
  connect(m_close.get(), &QPushButton::clicked, this, &FleetWindow::reject);
  connect(m_history.get(), &QPushButton::clicked, this, &FleetWindow::ShowHistory);
  connect(m_report.get(), &QPushButton::clicked, this, &FleetWindow::SaveSupportReport);
  resize(980, 480);
}

void FleetWindow::Refresh() {
  if (m_stage != Stage::Prepare) return;
  std::map<std::string, bool> ticked;
  for (const Listed& l : m_listed) ticked[l.terminal.id] = l.ticked;
  const std::vector<AttachedTerminal> attached = AttachedTerminals(m_library, m_settings);
  std::vector<Listed> listed;
  for (const AttachedTerminal& t : attached) {
    Listed l;
    l.terminal = t;
    const bool runTime = t.mode == "run-time";
    // New terminals are ticked as --all and --device name them; a terminal in DFU mode never.
    bool wanted = m_setup.request.all && (m_setup.request.model.empty() || t.model == m_setup.request.model);
    for (const std::string& id : m_setup.request.devices) wanted = wanted || id == t.id;
    const auto known = ticked.find(t.id);
    l.ticked = runTime && (known != ticked.end() ? known->second : wanted);
    if (runTime) l.factsRead = ReadTerminalFacts(m_library, t.id, &l.facts, t.product);
    listed.push_back(std::move(l));
  }
  m_listed = std::move(listed);
  UpdateVerdicts();
}

// An unknown id changes nothing, and a terminal outside run-time mode stays unticked. Verdicts do
// not depend on ticks, so redrawing is enough.
void FleetWindow::SetTicked(const std::string& id, bool ticked) {
  for (Listed& l : m_listed)
    if (l.terminal.id == id) l.ticked = ticked && l.terminal.mode == "run-time";
  ShowTerminals();
}

// Afterwards either m_packageFacts is set or m_packageProblem says why not; ShowTerminals relies
// on having one of them.
void FleetWindow::LoadPackage() {
  const std::string path = m_package->text().toStdString();
  // The outcome is kept for the path, or the two-second refresh would load the package over and
  // over. On the first call an empty field equals m_loadedPackage too, but neither result exists
  // yet, so the code goes on and sets the NoPackage text.
  if (path == m_loadedPackage && (m_packageFacts || !m_packageProblem.empty())) return;
  m_loadedPackage = path;
  // The former result goes before the new path is tried, so a failure cannot leave verdicts
  // resting on the package before.
  m_packageFacts.reset();
  m_packageData.reset();
  m_packageProblem.clear();
  if (path.empty()) {
    m_packageProblem = T(FleetText::NoPackage);
    return;
  }
  if (const std::string problem = PackageFileProblem(path); !problem.empty()) {
    m_packageProblem = path + ": " + problem;
    return;
  }
  auto package = std::make_unique<PpuPackage>();
  const PpuLoadStatus status = LoadPpuPackageDetailed(path, package.get());
  if (status != PpuLoadStatus::Accepted) {
    m_packageProblem = texts::PackageRefusalDetails(status, NamePart(path), m_language);
    return;
  }
  m_packageData = std::move(package);
  m_packageFacts = std::make_unique<PackageFacts>(FactsOfPackage(*m_packageData));
}

std::string FleetWindow::VerdictText(const PackageVerdict& verdict, const Listed& listed) const {
  const TerminalFacts& facts = listed.facts;
  if (verdict.Fits()) return T(FleetText::VerdictInstalls, {verdict.PartsText()});
  if (!verdict.refusal) return T(FleetText::VerdictRefused, {T(FleetText::NoPackage)});
  // Parts are counted from 0 inside and from 1 for the user: index 0 reads as part 1.
  const std::string part = std::to_string(verdict.refusal->part + 1);
  std::string why;
  switch (verdict.refusal->check) {
    case PartCheck::CrossList: why = T(FleetText::RefusedCrossList, {part}); break;
    case PartCheck::CatalogVersion: why = T(FleetText::RefusedCatalogVersion); break;
    case PartCheck::TerminalType:
      why = T(FleetText::RefusedTerminalType, {std::to_string(facts.model)});
      break;
    case PartCheck::SupportedVersions:
      why = T(FleetText::RefusedSupportedVersions, {listed.terminal.firmware});
      break;
    case PartCheck::FirmwareEntry: why = T(FleetText::RefusedFirmwareEntry, {part}); break;
    case PartCheck::TargetVersion: why = T(FleetText::RefusedTargetVersion); break;
  }
  return T(FleetText::VerdictRefused, {why});
}

// LoadPackage must come first, since the loop reads m_packageFacts. An entry that cannot be judged
// gets an empty verdict, so ShowTerminals looks at m_packageFacts and factsRead before it uses
// one.
void FleetWindow::UpdateVerdicts() {
  if (m_stage != Stage::Prepare) return;
  LoadPackage();
  for (Listed& l : m_listed)
    l.verdict = m_packageFacts && l.factsRead ? VerdictFor(*m_packageFacts, l.facts) : PackageVerdict{};
  ShowTerminals();
}

void FleetWindow::ShowTerminals() {
  const FleetText columns[] = {FleetText::ColumnTerminal,       FleetText::ColumnModel,
                               FleetText::ColumnFirmware,       FleetText::ColumnLoader,
                               FleetText::ColumnBackupPossible, FleetText::ColumnAccess,
                               FleetText::ColumnVerdict};
  QStringList headers;
  for (FleetText c : columns) headers << Q(T(c));
  m_table->clear();
  m_table->setColumnCount(static_cast<int>(headers.size()));
  m_table->setHorizontalHeaderLabels(headers);
  m_table->setRowCount(static_cast<int>(m_listed.size()));
  int fitting = 0, tickedCount = 0;
  std::string firstRefusal;
  for (size_t row = 0; row < m_listed.size(); ++row) {
    Listed& l = m_listed[row];
    const AttachedTerminal& t = l.terminal;
    const bool runTime = t.mode == "run-time";
    std::string access = t.access.empty() ? T(FleetText::AccessOk) : t.access;
    if (t.busyBy) access = T(FleetText::BusyBy, {std::to_string(*t.busyBy)});
    std::string verdict;
    // The order matters: a terminal in DFU mode has had no facts read, so it must be caught before
    // the test on factsRead, which would call it unreadable. A package problem comes in between,
    // as without a package no facts can be judged.
    if (!runTime)
      verdict = T(FleetText::DfuLeftAlone);
    else if (!m_packageFacts)
      verdict = m_packageProblem;
    else if (!l.factsRead)
      verdict = T(FleetText::VerdictRefused, {T(FleetText::VerdictUnreadable)});
    else
      verdict = VerdictText(l.verdict, l);
    const std::string backup = t.backup == "yes"  ? T(FleetText::Yes)
                               : t.backup == "no" ? T(FleetText::No)
                                                  : T(FleetText::Unknown);
    const std::string cells[] = {t.id, t.model, t.firmware, t.loader, backup, access, verdict};
    // The count must match both cells and columns; column 0 carries the tick and column 6 the
    // verdict.
    for (int c = 0; c < 7; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[c]));  // owned by the table
      if (c == 0) {
        item->setFlags(runTime ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::NoItemFlags);
        item->setCheckState(l.ticked ? Qt::Checked : Qt::Unchecked);
      }
      if (c == 6) item->setToolTip(Q(verdict));
      m_table->setItem(static_cast<int>(row), c, item);
    }
    if (!l.ticked) continue;
    ++tickedCount;
    // Only the first misfit among the ticked terminals is kept, for the status line when none
    // fits.
    if (m_packageFacts && l.factsRead && l.verdict.Fits())
      ++fitting;
    else if (firstRefusal.empty())
      firstRefusal = t.id + ": " + verdict;
  }
  m_table->resizeColumnsToContents();
  // A tick changes what can start: the item's check state is the one place it is kept.
  disconnect(m_table.get(), &QTableWidget::itemChanged, this, nullptr);
  connect(m_table.get(), &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != 0 || item->row() < 0 || static_cast<size_t>(item->row()) >= m_listed.size()) return;
    const bool ticked = item->checkState() == Qt::Checked;
    // itemChanged also comes for changes other than the tick; without this test they would queue
    // needless redraws.
    if (m_listed[static_cast<size_t>(item->row())].ticked == ticked) return;
    m_listed[static_cast<size_t>(item->row())].ticked = ticked;
    QTimer::singleShot(0, this, &FleetWindow::ShowTerminals);  // not while the table is in its signal
  });

  // Tells the first thing in the way: no tick, then no package, then no fit. With three ticked and
  // two fitting the text gets 2 and 3, and Start is enabled, as one fitting terminal is enough.
  if (tickedCount == 0)
    m_status->setText(Q(T(FleetText::NothingTicked)));
  else if (!m_packageFacts)
    m_status->setText(Q(m_packageProblem));
  else if (fitting == 0)
    m_status->setText(Q(T(FleetText::FitsNone, {firstRefusal})));
  else
    m_status->setText(Q(T(FleetText::ReadyToStart, {std::to_string(fitting), std::to_string(tickedCount)})));
  m_start->setEnabled(fitting > 0);
}

// Folder "/srv/bak" and name "{id}.bak" give "/srv/bak/{id}.bak". If either is blank after
// trimming, the result is empty instead of half a path.
std::string FleetWindow::BackupPattern() const {
  const std::string folder = m_folder->text().trimmed().toStdString();
  const std::string name = m_pattern->text().trimmed().toStdString();
  if (folder.empty() || name.empty()) return {};
  return (std::filesystem::path(folder) / name).string();
}

bool FleetWindow::StartRuns() {
  if (m_stage != Stage::Prepare) return false;
  UpdateVerdicts();
  if (!m_start->isEnabled()) return false;
  std::vector<std::string> ids;
  for (const Listed& l : m_listed)
    if (l.ticked) ids.push_back(l.terminal.id);
  FleetRequest request = m_setup.request;
  request.package = m_loadedPackage;
  request.backup = BackupPattern();
  FleetOptions options;
  FleetRefusal refusal;
  if (!FleetOptionsFor(request, ids, &options, &refusal)) {
    m_status->setText(Q(refusal.ReasonIn(m_language)));
    return false;
  }
  // From here the runs have the bus: the window reads no terminal until they end.
  m_stage = Stage::Running;
  m_refresh->stop();
  m_deviceNotifier.reset();
  for (QWidget* w : std::initializer_list<QWidget*>{m_packageLabel.get(), m_package.get(), m_browse.get(),
                                                    m_folderLabel.get(), m_folder.get(), m_patternLabel.get(),
                                                    m_pattern.get(), m_hint.get(), m_start.get()})
    w->setVisible(false);
  m_stop->setVisible(true);
  m_stop->setDefault(false);
  m_close->setEnabled(true);
  m_runner = std::make_unique<FleetRunner>(std::move(options), static_cast<FleetObserver&>(*this));
  m_runner->Start();
  SyncNotifiers();
  return true;
}

void FleetWindow::reject() {
  if (m_stage == Stage::Running) {
    AskToStop();  // the close box stops as Stop does; the window stays for the results
    return;
  }
  // After the runs, closing counts as acceptance, so the dialog's result is Accepted; before them
  // it is a rejection.
  if (m_stage == Stage::Ended) {
    QDialog::accept();
    return;
  }
  QDialog::reject();
}

// In the other stages QDialog's own handler calls reject, which picks the result by stage.
void FleetWindow::closeEvent(QCloseEvent* event) {
  if (m_stage == Stage::Running) {
    event->ignore();
    AskToStop();
    return;
  }
  QDialog::closeEvent(event);
}

void FleetWindow::ShowHistory() {
  long total = 0;
  const std::vector<nlohmann::json> records = HistoryForWindow(m_setup.historyFile, &total);
  HistoryWindow window(records, total, m_language, this);
  window.exec();
}

void FleetWindow::SaveSupportReport() {
  if (!m_setup.supportReport) return;
  const QString path =
      QFileDialog::getSaveFileName(this, m_report->text(), QStringLiteral("zozi-upgrade-support-report.txt"),
                                   QStringLiteral("Text (*.txt)"));
  if (path.isEmpty()) return;
  std::string error;
  // The report is made only once a file has been chosen, so cancelling writes nothing; on failure
  // the warning shows what error was filled with.
  if (WriteSupportReport(path.toStdString(), m_setup.supportReport(), &error))
    QMessageBox::information(
        this, windowTitle(),
        Q(texts::HostTextFor(texts::HostText::SupportReportSaved, m_language, path.toStdString())));
  else
    QMessageBox::warning(this, windowTitle(),
                         Q(texts::HostTextFor(texts::HostText::SupportReportFailed, m_language, error)));
}
