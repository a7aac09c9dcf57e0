/*
 * Lays out a fixed-size dialog with a picture, a text and an OK button, placed in dialog units of
 * its own font.
 */
#include "ui/AboutBox.h"

#include <QLabel>
#include <QPushButton>

#include "ui/Artwork.h"
#include "ui/DialogUnits.h"
#include "wizard/ControlIds.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  // The font must be set before the units are measured from it, or the places below would follow
  // another font.
  setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(font());
  setFixedSize(MapDialogRect(units, 0, 0, 191, 95).size());
  setWindowTitle(QString::fromUtf8(kCaption));

  m_picture = std::make_unique<QLabel>(this);
  m_picture->setGeometry(MapDialogRect(units, 6, 7, 178, 24));
  m_picture->setAlignment(Qt::AlignCenter);
  m_picture->setPixmap(ArtworkBitmapFor(ctl::kBitmapAbout, m_picture->size()));

  // No mnemonic prefix here: the text is shown exactly as it stands.
  m_text = std::make_unique<QLabel>(QString::fromUtf8(kText), this);
  m_text->setTextFormat(Qt::PlainText);
  m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_text->setWordWrap(true);
  m_text->setGeometry(MapDialogRect(units, 18, 41, 155, 17));

  m_ok = std::make_unique<QPushButton>(QStringLiteral("OK"), this);
  m_ok->setGeometry(MapDialogRect(units, 71, 74, 50, 14));
  m_ok->setDefault(true);
  m_ok->setFocus();
  connect(m_ok.get(), &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where QLabel and QPushButton are complete types, as unique_ptr needs to delete
// them. The members go before the QDialog base, so the parent does not delete them again.
CAboutDlg::~CAboutDlg() = default;
