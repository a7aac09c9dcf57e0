#pragma once
// The choice before a support report is saved: which recorded installation attempt it is
// about. Offered first: the attempt chosen in the history window, else the newest one that
// did not succeed.
#include <QDialog>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "texts/Language.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;

class SupportReportDialog : public QDialog {
  Q_OBJECT

 public:
  // `records`: the attempts, newest first; `preferred`: the attempt offered first.
  SupportReportDialog(const std::vector<nlohmann::json>& records, const std::string& preferred,
                      texts::Language language, QWidget* parent);
  ~SupportReportDialog() override;

  // The attempt chosen; empty when none is recorded.
  std::string ChosenAttempt() const;

 private:
  std::unique_ptr<QLabel> m_label;
  std::unique_ptr<QComboBox> m_attempts;
  std::unique_ptr<QDialogButtonBox> m_buttons;
};
