#pragma once
// The About box (dialog 91): picture 217, product and version lines, OK. The same in every
// language.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent);
  ~CAboutDlg() override;

  static constexpr const char* kCaption = "Info VESK 710 M online Firmware-Update";
  static constexpr const char* kText = "VESK 710 M online Firmware-Update\nVersion 1.0.0.0";

  QLabel* Picture() const { return m_picture.get(); }
  QLabel* Text() const { return m_text.get(); }
  QPushButton* OkButton() const { return m_ok.get(); }

 private:
  std::unique_ptr<QLabel> m_picture;  // control 1038
  std::unique_ptr<QLabel> m_text;     // control 1047
  std::unique_ptr<QPushButton> m_ok;  // control 1
};
