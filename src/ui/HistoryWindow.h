#pragma once
// The installation history in a window: every recorded attempt, newest first, with the
// same columns as `zozi-upgrade --history`.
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
  HistoryWindow(const std::vector<nlohmann::json>& records, texts::Language language, QWidget* parent);
  ~HistoryWindow() override;

  // The attempt id of the selected row; empty when none is selected.
  std::string SelectedAttempt() const;

 private:
  std::unique_ptr<QTableWidget> m_table;
  std::unique_ptr<QLabel> m_empty;
  std::unique_ptr<QPushButton> m_close;
};

// The menu command that opens it (after the About entry's 16).
constexpr unsigned kCmdHistory = 32;
