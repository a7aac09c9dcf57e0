/*
 * Turns the records of the history file into a read-only table and lets the user pick an attempt
 * for a support report. HistoryForWindow reads the records, small helpers turn each one into cell
 * texts that tolerate missing or oddly typed fields, and the dialog keeps the attempt id hidden in
 * the first cell of its row. ShowHistory stores the id of the row selected at closing in
 * m_historyChoice. ChooseReportAttempt later proposes that attempt first, so the two dialogs are
 * linked only through this member of the host.
 */
#include "ui/HistoryWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/PrintableText.h"
#include "cli/SupportReport.h"
#include "install/HistoryFile.h"
#include "texts/HistoryTexts.h"
#include "ui/QtDialogHost.h"
#include "ui/SupportReportDialog.h"

namespace {

using texts::HistoryText;

// Texts from the file are shown escaped: a control character cannot act on the window.
QString Field(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  // A missing key and an explicit null both give an empty cell. Other values that are not strings
  // appear as their JSON text, so the number 5 becomes "5".
  if (it == record.end() || it->is_null()) return {};
  return QString::fromStdString(texts::PrintableText(it->is_string() ? it->get<std::string>() : it->dump()));
}

QString Versions(const nlohmann::json& record, const char* key) {
  // A missing key is passed on as a null value, so HistoryVersionsText alone decides how absent
  // versions read.
  const auto it = record.find(key);
  return QString::fromStdString(
      texts::PrintableText(HistoryVersionsText(it == record.end() ? nlohmann::json() : *it)));
}

// "2026-12-14T09:41:07Z" as "2026-12-14 09:41:07" (UTC).
QString TimeText(const nlohmann::json& record) {
  QString time = Field(record, "time");
  return time.replace('T', ' ').remove('Z');
}

// Parts written of parts started, e.g. "3/3".
QString PartsText(const nlohmann::json& record) {
  const auto it = record.find("parts");
  // Anything but an array counts as no parts and gives "0/0".
  const nlohmann::json parts = it != record.end() && it->is_array() ? *it : nlohmann::json::array();
  int written = 0;
  // The key is checked before it is read, because operator[] on a constant JSON object requires
  // that the key exists.
  for (const auto& part : parts)
    if (part.is_object() && part.contains("result") && part["result"] == "written") ++written;
  return QStringLiteral("%1/%2").arg(written).arg(parts.size());
}

QString BackupsText(const nlohmann::json& record) {
  QStringList names;
  const auto it = record.find("backups");
  if (it == record.end() || !it->is_array()) return {};
  // Entries that are not strings are left out instead of failing the whole row.
  for (const auto& backup : *it)
    if (backup.is_string()) names << QString::fromStdString(texts::PrintableText(backup.get<std::string>()));
  return names.join(QStringLiteral(", "));
}

}  // namespace

std::vector<nlohmann::json> HistoryForWindow(const std::string& historyFile, long* total) {
  *total = 0;
  // No file name means no history: the list is empty and the total stays 0.
  if (historyFile.empty()) return {};
  HistoryQuery newest;
  newest.limit = kHistoryWindowAttempts;
  // The file is counted separately only when the limit was reached. With 12 records read, the
  // total is 12 at once; with 1000 read there may be more, so CountHistoryRecords finds out.
  std::vector<nlohmann::json> records = ReadHistory(historyFile, newest);
  *total = records.size() < kHistoryWindowAttempts ? static_cast<long>(records.size())
                                                   : CountHistoryRecords(historyFile, HistoryQuery{});
  return records;
}

HistoryWindow::HistoryWindow(const std::vector<nlohmann::json>& records, long total, texts::Language language,
                             QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  auto text = [language](HistoryText t) {
    return QString::fromStdString(texts::LoadHistoryText(t, language));
  };
  setWindowTitle(text(HistoryText::Title));
  auto* layout = new QVBoxLayout(this);  // owned by the dialog

  // The order has to match the cells array below. The number 10 and the column indexes 0 and 5 in
  // the loop depend on it too.
  const HistoryText columns[] = {HistoryText::ColumnTime,  HistoryText::ColumnTerminal,
                                 HistoryText::ColumnModel, HistoryText::ColumnBefore,
                                 HistoryText::ColumnAfter, HistoryText::ColumnPackage,
                                 HistoryText::ColumnParts, HistoryText::ColumnResult,
                                 HistoryText::ColumnUser,  HistoryText::ColumnBackup};
  m_table = std::make_unique<QTableWidget>(static_cast<int>(records.size()), 10);
  QStringList headers;
  for (HistoryText column : columns) headers << text(column);
  m_table->setHorizontalHeaderLabels(headers);
  m_table->verticalHeader()->setVisible(false);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setWordWrap(false);
  int row = 0;
  for (const nlohmann::json& r : records) {
    const QString cells[] = {
        TimeText(r),
        Field(r, "terminal"),
        Field(r, "model"),
        Versions(r, "versionBefore"),
        Versions(r, "versionAfter"),
        Field(r, "package"),
        PartsText(r),
        QString::fromStdString(texts::HistoryResultText(Field(r, "result").toStdString(), language)),
        Field(r, "user"),
        BackupsText(r)};
    for (int column = 0; column < 10; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);  // owned by the table
      if (column == 5) item->setToolTip(QStringLiteral("SHA-256 ") + Field(r, "sha256"));
      // The id travels with the row's first cell, out of sight; SelectedAttempt reads it back from
      // there.
      if (column == 0) item->setData(Qt::UserRole, Field(r, "attempt"));
      m_table->setItem(row, column, item);
    }
    ++row;
  }
  m_table->resizeColumnsToContents();
  m_table->horizontalHeader()->setStretchLastSection(true);
  // The layout makes the dialog the table's parent, though the member still owns it. Members are
  // destroyed before the QDialog base, and a child that goes first leaves its parent's list, so
  // nothing is deleted twice.
  layout->addWidget(m_table.get());

  m_empty = std::make_unique<QLabel>(text(HistoryText::Empty));
  m_empty->setVisible(records.empty());
  layout->addWidget(m_empty.get());
  m_shown = std::make_unique<QLabel>(
      QString::fromStdString(texts::HistoryShownText(static_cast<long>(records.size()), total, language)));
  // Appears only when records were left out, for example 1000 shown of 1450.
  m_shown->setVisible(total > static_cast<long>(records.size()));
  layout->addWidget(m_shown.get());

  m_close = std::make_unique<QPushButton>(text(HistoryText::Close));
  m_close->setDefault(true);
  connect(m_close.get(), &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(m_close.get(), 0, Qt::AlignRight);
  resize(960, 360);
}

// The widgets go before the layout and the dialog that hold them.
HistoryWindow::~HistoryWindow() = default;

std::string HistoryWindow::SelectedAttempt() const {
  // Selecting a row selects its cells in all columns, so the first item is enough to find the row;
  // the id is then taken from column 0.
  const QList<QTableWidgetItem*> selected = m_table->selectedItems();
  if (selected.isEmpty()) return {};
  const QTableWidgetItem* first = m_table->item(selected.front()->row(), 0);
  return first != nullptr ? first->data(Qt::UserRole).toString().toStdString() : std::string();
}

void QtDialogHost::ShowHistory(const std::string& historyFile) {
  long total = 0;
  const std::vector<nlohmann::json> records = HistoryForWindow(historyFile, &total);
  HistoryWindow window(records, total, texts::LanguageFromId(SystemLanguageId()), PrepareModal());
  window.exec();
  // The dialog's result is not looked at: a selected row counts however the window was closed.
  // Without a selection an earlier choice stays.
  if (const std::string chosen = window.SelectedAttempt(); !chosen.empty()) m_historyChoice = chosen;
}

std::optional<std::string> QtDialogHost::ChooseReportAttempt(const std::string& historyFile) {
  // The newest attempts the dialog offers, and the one it proposes even when it is older:
  // the one chosen in History, else the newest that went wrong.
  HistoryQuery newest;
  newest.limit = kSupportReportAttempts;
  std::vector<nlohmann::json> records =
      historyFile.empty() ? std::vector<nlohmann::json>{} : ReadHistory(historyFile, newest);
  // Whether `id` is offered, first when it was not among the newest.
  const auto offer = [&](const std::string& id) {
    // An attempt already in the list is left where it is, so offering the same id twice changes
    // nothing.
    if (std::any_of(records.begin(), records.end(),
                    [&](const nlohmann::json& r) { return r.value("attempt", "") == id; }))
      return true;
    HistoryQuery one;
    one.attempt = id;
    std::vector<nlohmann::json> found = ReadHistory(historyFile, one);
    if (found.empty()) return false;
    // The older attempt goes in front, and if the list is then over its limit the last record, the
    // oldest of the newest ones, makes room.
    records.insert(records.begin(), std::move(found.front()));
    if (records.size() > kSupportReportAttempts) records.pop_back();
    return true;
  };
  std::string preferred = m_historyChoice;
  // The choice made in History may no longer be in the file; the default is then looked up
  // instead.
  if (preferred.empty() || !offer(preferred)) preferred = DefaultReportAttemptIn(historyFile);
  // The default has to be in the list as well. If it cannot be found, the dialog opens without a
  // proposal.
  if (!preferred.empty() && !offer(preferred)) preferred.clear();
  SupportReportDialog dialog(records, preferred, texts::LanguageFromId(SystemLanguageId()), PrepareModal());
  // A cancelled dialog gives nullopt, which the caller can tell apart from any attempt id, even an
  // empty one.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.ChosenAttempt();
}
