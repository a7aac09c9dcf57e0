#pragma once
// The installation history in a window: the newest attempts (kHistoryWindowAttempts of
// them at most), newest first, with the columns of `zozi-upgrade --history` and more.
#include <QDialog>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "texts/Language.h"

class QLabel;
class QPushButton;
class QTableWidget;

class HistoryWindow : public QDialog {
  Q_OBJECT

 public:
  // `total`: how many attempts the history holds; said when it is more than `records`.
  HistoryWindow(const std::vector<nlohmann::json>& records, long total, texts::Language language,
                QWidget* parent);
  ~HistoryWindow() override;

  // The attempt id of the selected row; empty when none is selected.
  std::string SelectedAttempt() const;

 private:
  std::unique_ptr<QTableWidget> m_table;
  std::unique_ptr<QLabel> m_empty;
  std::unique_ptr<QLabel> m_shown;
  std::unique_ptr<QPushButton> m_close;
};

// How many attempts the window shows at most, the newest.
constexpr size_t kHistoryWindowAttempts = 1000;

// The newest attempts of `historyFile` for the window; `total` is set to how many it holds.
std::vector<nlohmann::json> HistoryForWindow(const std::string& historyFile, long* total);

// The menu command that opens it (after the About entry's 16).
constexpr unsigned kCmdHistory = 32;
