#include "ui/SupportReportDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cli/SupportReport.h"
#include "texts/HostTexts.h"
#include "ui/QtDialogHost.h"

SupportReportDialog::SupportReportDialog(const std::vector<nlohmann::json>& records,
                                         const std::string& preferred, texts::Language language,
                                         QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  auto text = [language](texts::HostText t) {
    return QString::fromStdString(texts::HostTextFor(t, language));
  };
  // The menu entry's text serves as title, without the ellipsis that marks a menu entry opening a
  // dialog.
  setWindowTitle(text(texts::HostText::SupportReportMenuEntry).remove(QChar(0x2026)));
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  m_label = std::make_unique<QLabel>(text(texts::HostText::SupportReportChoice));
  m_label->setWordWrap(true);
  layout->addWidget(m_label.get());
  m_attempts = std::make_unique<QComboBox>();
  // Records come newest first, so the cap drops the oldest. The combo box starts on its first
  // entry and moves only when a shown id equals `preferred`.
  const size_t shown = std::min(records.size(), kSupportReportAttempts);
  for (size_t i = 0; i < shown; ++i) {
    const std::string id = records[i].value("attempt", "");
    m_attempts->addItem(QString::fromStdString(AttemptChoiceText(records[i])), QString::fromStdString(id));
    if (id == preferred) m_attempts->setCurrentIndex(static_cast<int>(i));
  }
  if (shown == 0) {
    // The placeholder carries an empty id, which ChosenAttempt then returns; Save stays enabled,
    // so a report without an attempt is possible.
    m_attempts->addItem(text(texts::HostText::SupportReportNoAttempt), QString());
    m_attempts->setEnabled(false);
  }
  layout->addWidget(m_attempts.get());
  m_buttons = std::make_unique<QDialogButtonBox>();
  QPushButton* save =
      m_buttons->addButton(text(texts::HostText::SupportReportSave), QDialogButtonBox::AcceptRole);
  save->setDefault(true);
  m_buttons->addButton(QDialogButtonBox::Cancel);
  connect(m_buttons.get(), &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_buttons.get(), &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(m_buttons.get());
}

// The widgets go before the layout and the dialog that hold them.
SupportReportDialog::~SupportReportDialog() = default;

std::string SupportReportDialog::ChosenAttempt() const {
  return m_attempts->currentData().toString().toStdString();
}
