// The window for several terminals while their runs go on, and their results.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <algorithm>
#include <csignal>

#include "base/PrintableText.h"
#include "texts/HistoryTexts.h"
#include "ui/FleetWindow.h"
#include "ui/QtDialogHost.h"

namespace {

using texts::FleetText;

// These values index the table, so their order has to match the header list in Begin; the last one
// is the column count and no column itself. EndColumn below follows the same rule with the headers
// and the cells array in ShowEndTable.
enum RunColumn { kRunTerminal, kRunPart, kRunPhase, kRunProgress, kRunMessage, kRunColumns };
// The result last: it says why a terminal failed, and takes the room that is left.
enum EndColumn { kEndTerminal, kEndBefore, kEndAfter, kEndBackups, kEndTime, kEndResult, kEndColumns };

// The texts this part of the window shows go through here, since IDs, reasons and error lines come
// from the runs: they are escaped before Qt gets them.
QString Q(const std::string& text) {
  return QString::fromStdString(texts::PrintableText(text));
}

// Creates the cell on first use, so ShowRunRow can fill a fresh row and update an old one with the
// same code.
QTableWidgetItem* CellAt(QTableWidget& table, int row, int column) {
  QTableWidgetItem* item = table.item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem();  // owned by the table
    table.setItem(row, column, item);
  }
  return item;
}

// Rounded to the nearest second: a run from 1000 to 3600 ms gives (2600 + 500) / 1000 = "3 s". A
// start of 0 means the run never began and gives "-"; an end of 0 means it has no end yet, so the
// time up to nowMs counts.
std::string Seconds(const TerminalReport& r, uint64_t nowMs) {
  if (r.startMs == 0) return "-";
  const uint64_t end = r.endMs != 0 ? r.endMs : nowMs;
  return std::to_string((end - r.startMs + 500) / 1000) + " s";
}

}  // namespace

void FleetWindow::Begin(const std::vector<TerminalReport>* reports) {
  // Has to be set before the first ShowRunRow, which reads its report through this pointer. The
  // vector stays the runner's; the window only looks into it.
  m_reports = reports;
  QStringList headers;
  for (FleetText c : {FleetText::ColumnTerminal, FleetText::ColumnPart, FleetText::ColumnPhase,
                      FleetText::ColumnProgress, FleetText::ColumnResult})
    headers << Q(T(c));
  // ShowRunRow changes items all the time; a slot of this window still connected to itemChanged
  // would run for each of these changes.
  disconnect(m_table.get(), &QTableWidget::itemChanged, this, nullptr);
  m_table->clear();
  m_table->setColumnCount(kRunColumns);
  m_table->setHorizontalHeaderLabels(headers);
  m_table->setRowCount(static_cast<int>(reports->size()));
  for (size_t i = 0; i < reports->size(); ++i) {
    auto* bar = new QProgressBar();  // owned by the table
    bar->setRange(0, 100);
    bar->setValue(0);
    m_table->setCellWidget(static_cast<int>(i), kRunProgress, bar);
    ShowRunRow(i);
  }
  m_table->setColumnWidth(kRunProgress, 160);
  // Wide enough for an ID in bold, as a row that waits for its PIN shows it.
  QFont bold = m_table->font();
  bold.setBold(true);
  // Starts from the heading's width, so that short IDs do not cut the heading off. The IDs are
  // measured as Q shows them, because escaping can make them longer.
  int idWidth = QFontMetrics(bold).horizontalAdvance(Q(T(FleetText::ColumnTerminal)));
  for (const TerminalReport& r : *reports)
    idWidth = std::max(idWidth, QFontMetrics(bold).horizontalAdvance(Q(r.id)));
  m_table->setColumnWidth(kRunTerminal, idWidth + 16);
  m_status->clear();
}

void FleetWindow::ShowRunRow(size_t index) {
  const TerminalReport& r = (*m_reports)[index];
  const int row = static_cast<int>(index);
  CellAt(*m_table, row, kRunTerminal)->setText(Q(r.id));
  CellAt(*m_table, row, kRunPart)->setText(Q(r.part));
  std::string phase, message;
  switch (r.state) {
    case TerminalReport::State::Waiting: phase = T(FleetText::Waiting); break;
    case TerminalReport::State::Running: phase = texts::FleetPhaseText(r.phase, m_language); break;
    case TerminalReport::State::Ended:
      phase = texts::FleetPhaseText("end", m_language);
      message = texts::HistoryResultText(r.outcome, m_language) +
                (r.reason.empty() ? "" : ": " + r.ReasonIn(m_language));
      break;
  }
  // Comes after the switch on purpose: while a PIN is awaited, the prompt replaces whatever
  // message the state gave.
  if (r.WaitsForPin()) message = T(FleetText::PinPrompt, {r.id});
  CellAt(*m_table, row, kRunPhase)->setText(Q(phase));
  QTableWidgetItem* text = CellAt(*m_table, row, kRunMessage);
  text->setText(Q(message));
  text->setToolTip(Q(message));
  // The terminal that waits for its PIN is the one to walk to: its row stands out.
  QFont font = m_table->font();
  font.setBold(r.WaitsForPin());
  for (int c : {kRunTerminal, kRunMessage}) {
    QTableWidgetItem* item = CellAt(*m_table, row, c);
    item->setFont(font);
    // The empty brush takes the highlight away again on the first update after the PIN was
    // entered.
    item->setBackground(r.WaitsForPin() ? QBrush(QColor(255, 236, 140)) : QBrush());
  }
  if (auto* bar = qobject_cast<QProgressBar*>(m_table->cellWidget(row, kRunProgress))) {
    // Outside these two phases, or with a negative percentage, the bar keeps its last value. A run
    // that fails at 43 therefore stays at 43, while one that ends with exit code 0 goes to 100.
    const bool counting = r.percent >= 0 && (r.phase == "download" || r.phase == "manifestation");
    if (counting) bar->setValue(r.percent);
    if (r.state == TerminalReport::State::Ended) bar->setValue(r.exitCode == 0 ? 100 : bar->value());
  }
}

void FleetWindow::Event(const TerminalReport& report, const nlohmann::json&) {
  // The row number is the report's position in the runner's vector. This holds only for a
  // reference to an element of that vector, not for a copy of a report. The row is redrawn from
  // the report alone, so the JSON event is not needed.
  ShowRunRow(static_cast<size_t>(&report - m_reports->data()));
}

void FleetWindow::ErrorLine(const TerminalReport& report, const std::string& line) {
  // What a run wrote to its standard error stays with its row, as the last word of it.
  CellAt(*m_table, static_cast<int>(&report - m_reports->data()), kRunMessage)->setToolTip(Q(line));
}

void FleetWindow::Decided(const TerminalReport& report) {
  ShowRunRow(static_cast<size_t>(&report - m_reports->data()));
}

void FleetWindow::RunEnded(const TerminalReport& report) {
  // Its row says at once how it ended, while the other terminals go on.
  ShowRunRow(static_cast<size_t>(&report - m_reports->data()));
}

void FleetWindow::Note(const std::string&) {
  // The runner's own wording is dropped; the status line shows the stop message in the window's
  // language instead.
  m_status->setText(Q(T(FleetText::Stopping)));
}

// Nothing in a run's row depends on the clock; times first appear in the table of results.
void FleetWindow::Tick(uint64_t) {}

void FleetWindow::Finish(int exitCode, uint64_t nowMs) {
  m_exitCode = exitCode;
  // From here on AskToStop and StopRuns no longer reach the runner.
  m_stage = Stage::Ended;
  ShowEndTable(nowMs);
}

void FleetWindow::ShowEndTable(uint64_t nowMs) {
  QStringList headers;
  for (FleetText c : {FleetText::ColumnTerminal, FleetText::ColumnBefore, FleetText::ColumnAfter,
                      FleetText::ColumnBackups, FleetText::ColumnTime, FleetText::ColumnResult})
    headers << Q(T(c));
  // The same table widget serves both views: the run rows are emptied and every cell is set anew
  // under the new columns.
  m_table->clear();
  m_table->setColumnCount(kEndColumns);
  m_table->setHorizontalHeaderLabels(headers);
  m_table->setRowCount(static_cast<int>(m_reports->size()));
  int verified = 0;
  for (size_t i = 0; i < m_reports->size(); ++i) {
    const TerminalReport& r = (*m_reports)[i];
    if (r.exitCode == 0) ++verified;
    std::string backups;
    for (const std::string& b : r.backups) backups += (backups.empty() ? "" : ", ") + b;
    const std::string reason = r.ReasonIn(m_language);
    std::string result = texts::HistoryResultText(r.outcome, m_language);
    // A reason given with exit code 0 does not enter the text, but it can still be read in the
    // tooltip set below.
    if (r.exitCode != 0 && !reason.empty()) result += ": " + reason;
    const std::string cells[] = {
        r.id, r.BeforeText(), r.AfterText(), backups.empty() ? "-" : backups, Seconds(r, nowMs), result};
    for (int c = 0; c < kEndColumns; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[c]));  // owned by the table
      if (c == kEndResult && !reason.empty()) item->setToolTip(Q(reason));
      if (c == kEndResult && r.exitCode != 0) item->setForeground(QBrush(QColor(176, 0, 0)));
      m_table->setItem(static_cast<int>(i), c, item);
    }
  }
  m_table->resizeColumnsToContents();
  m_status->setText(Q(T(FleetText::Verified, {std::to_string(verified), std::to_string(m_reports->size())})));
  m_stop->setVisible(false);
  m_close->setDefault(true);
  m_close->setFocus();
}

void FleetWindow::LaterDeleter::operator()(QObject* object) const {
  // Deletion waits for the event loop, so the notifier is silenced at once; otherwise it could
  // still fire for a descriptor that is already closed.
  if (auto* notifier = qobject_cast<QSocketNotifier*>(object)) notifier->setEnabled(false);
  object->deleteLater();
}

// Brings the notifiers in line with the runner's open pipes. With notifiers on 7 and 9 and pipes 9
// and 12, the one on 7 goes, 9 keeps its own and 12 gets a new one.
void FleetWindow::SyncNotifiers() {
  if (!m_runner) return;
  const std::vector<int> fds = m_runner->Fds();
  for (auto it = m_notifiers.begin(); it != m_notifiers.end();)
    it = std::find(fds.begin(), fds.end(), it->first) == fds.end() ? m_notifiers.erase(it) : std::next(it);
  for (int fd : fds) {
    if (m_notifiers.count(fd) != 0) continue;
    std::unique_ptr<QSocketNotifier, LaterDeleter> notifier(new QSocketNotifier(fd, QSocketNotifier::Read));
    connect(notifier.get(), &QSocketNotifier::activated, this, &FleetWindow::OnRunsReadable);
    m_notifiers.emplace(fd, std::move(notifier));
  }
}

void FleetWindow::OnRunsReadable() {
  if (!m_runner) return;
  // The notifiers go before the runner closes a pipe: a number it reuses for a new run's
  // pipe then gets a notifier of its own.
  for (auto& [fd, notifier] : m_notifiers) notifier->setEnabled(false);
  m_runner->Service();
  // All of them were disabled above, so none can be kept: SyncNotifiers would skip a number still
  // in the map and its pipe would stay unheard. The notifier whose signal is running is among
  // them, which LaterDeleter allows for.
  m_notifiers.clear();
  SyncNotifiers();
}

void FleetWindow::AskToStop() {
  // A second request while the runs are already stopping asks nothing again.
  if (m_stage != Stage::Running || !m_runner || m_runner->Stopping()) return;
  // Without a confirmStop function the answer counts as No.
  if (!confirmStop || !confirmStop()) return;
  StopRuns(SIGTERM);
}

void FleetWindow::StopRuns(int sig) {
  // The stage is checked again here because the runs may have ended while the question was open.
  if (m_stage == Stage::Running && m_runner) m_runner->Stop(sig);
  m_stop->setEnabled(false);
}

int QtDialogHost::ShowFleetWindow(const FleetWindowSetup& setup, const WizardSettings& settings) {
  // The window keeps references to the library and the settings; both outlive it, as exec returns
  // only once it is closed.
  FleetWindow window(m_library, settings, setup, texts::LanguageFromId(SystemLanguageId()), PrepareModal());
  window.exec();
  return window.ExitCode();
}
