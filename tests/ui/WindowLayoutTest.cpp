// The window built from the control table: every control where the layout puts it, in the
// layout's font, with the texts of all three languages fitting their places.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "texts/StringTable.h"
#include "ui/AboutBox.h"
#include "ui/ControlFactory.h"
#include "ui/WizardWindow.h"
#include "wizard/ControlIds.h"
#include "wizard/ControlTable.h"

namespace {

// Checks a widget against the Qt class its kind in the table calls for. Pictures and static texts
// are both labels, so the two kinds cannot be told apart here; qobject_cast also accepts
// subclasses.
bool HasKind(QWidget& w, ControlKind kind) {
  switch (kind) {
    case ControlKind::Picture:
    case ControlKind::Static: return qobject_cast<QLabel*>(&w) != nullptr;
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(&w) != nullptr;
    case ControlKind::ListView: return qobject_cast<QTreeWidget*>(&w) != nullptr;
    case ControlKind::CheckBox: return qobject_cast<QCheckBox*>(&w) != nullptr;
    case ControlKind::DropDownList: return qobject_cast<QComboBox*>(&w) != nullptr;
    case ControlKind::PushButton: return qobject_cast<QPushButton*>(&w) != nullptr;
    case ControlKind::ProgressBar: return qobject_cast<QProgressBar*>(&w) != nullptr;
  }
  return false;
}

// Whether the text a control carries is shown whole in its place.
bool TextFits(QWidget& w) {
  const QFontMetrics fm(w.font());
  const QRect box = w.contentsRect();
  if (auto* label = qobject_cast<QLabel*>(&w)) {
    const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // The 10000-pixel height leaves the text free to grow downwards, so the result is the space it
    // really needs. A wrapped label with too much text then fails on height, an unwrapped one on
    // width: a 130-pixel line in a 100-pixel box gives a width of 130.
    const QRect needed = fm.boundingRect(QRect(0, 0, box.width(), 10000), flags, label->text());
    return needed.width() <= box.width() && needed.height() <= box.height();
  }
  const int textWidth = fm.horizontalAdvance(StaticText(ControlText(w)));
  if (qobject_cast<QCheckBox*>(&w)) {
    // The tick box and the gap beside it take room from the text: with 13 and 6 pixels, an
    // 80-pixel text needs 99.
    const int indicator = w.style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          w.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    return indicator + textWidth <= box.width();
  }
  // The style's button margin is counted once on each side, so a 50-pixel text with a margin of 6
  // needs 62.
  if (qobject_cast<QPushButton*>(&w))
    return textWidth + 2 * w.style()->pixelMetric(QStyle::PM_ButtonMargin) <= box.width();
  // A title gets 16 pixels of allowance beyond its own width, so 200 pixels of text need a box of
  // 216.
  if (qobject_cast<QGroupBox*>(&w)) return textWidth + 16 <= box.width();
  // Widgets of other classes have no rule here and count as fitting.
  return true;
}

TEST(WindowLayout, DialogFontIsLiberationSansWithTheLayoutsUnits) {
  const QFont font = DialogFont();
  // QFontInfo tells the font actually found, while QFont only repeats the request, so a machine
  // without Liberation Sans fails here.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
  // The classic units of the layouts' 8-point dialog font at 96 dpi.
  const DialogBaseUnits units = BaseUnitsOf(font);
  // By the classic rule 4 horizontal units span x pixels and 8 vertical ones y, so with 6 and 13 a
  // width of 50 units is 75 pixels.
  EXPECT_EQ(units.x, 6);
  EXPECT_EQ(units.y, 13);
  EXPECT_EQ(QFontInfo(LayoutFont("Arial", 12, 400)).family(), QStringLiteral("Liberation Sans"));
}

TEST(WindowLayout, ControlsStandWhereTheTablePutsThemInTheirInitialState) {
  WizardWindow window;
  const DialogBaseUnits& u = window.BaseUnits();
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
  EXPECT_EQ(window.size(), MapDialogRect(u, 0, 0, kWizardWidthDu, kWizardHeightDu).size());
  EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  for (const ControlSpec& spec : WizardControls()) {
    SCOPED_TRACE(spec.id);
    QWidget* control = window.Control(spec.id);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(HasKind(*control, spec.kind));
    const QRect place = MapDialogRect(u, spec.x, spec.y, spec.width, spec.height);
    EXPECT_EQ(control->pos(), place.topLeft());
    // The hint's width is left out here; what counts for it is its right edge, compared with the
    // Next button at the end of the test.
    if (spec.id != ctl::kHint) {
      EXPECT_EQ(control->width(), place.width());
    }
    // In classic dialog templates a drop-down's height includes its opened list, so only its
    // position and width are held to the table.
    if (spec.kind != ControlKind::DropDownList) {
      EXPECT_EQ(control->height(), place.height());
    }
    // The window is not shown in this test, so isVisible would be false for every child; isHidden
    // and isEnabledTo look at the control's own state and leave the window's out.
    EXPECT_EQ(control->isHidden(), !spec.visible);
    EXPECT_EQ(control->isEnabledTo(&window), spec.enabled);
  }
  // The loop above walks the table and cannot notice an id that is missing from it, so the ids are
  // also asked for by name.
  for (int id : {ctl::kFinish,
                 ctl::kCancel,
                 ctl::kDownloadText,
                 ctl::kUploadText,
                 ctl::kPageFrame,
                 ctl::kDeviceList,
                 ctl::kPackageCombo,
                 ctl::kProgress,
                 ctl::kBack,
                 ctl::kSearch,
                 ctl::kNext,
                 ctl::kHint,
                 ctl::kBackupCheck,
                 ctl::kBackupCombo,
                 ctl::kSpinner,
                 ctl::kNoticeText,
                 ctl::kRowVersionBefore,
                 ctl::kRowLabels,
                 ctl::kRowFileVersion,
                 ctl::kRowVersionAfter,
                 ctl::kRowProduct,
                 ctl::kRowDeviceId,
                 ctl::kRowFileName,
                 ctl::kInfoFrame,
                 ctl::kPartCounter,
                 ctl::kBanner})
    EXPECT_NE(window.Control(id), nullptr) << id;
  // The hint line never reaches under the Next button.
  EXPECT_LT(window.Control(ctl::kHint)->geometry().right(), window.Control(ctl::kNext)->x());
}

TEST(WindowLayout, TextsFitTheirPlacesInEveryLanguage) {
  // Which string each control shows on one page or another (English ids).
  const std::vector<std::pair<int, int>> shown = {
      {ctl::kPageFrame, 170}, {ctl::kPageFrame, 171},   {ctl::kPageFrame, 173}, {ctl::kPageFrame, 174},
      {ctl::kInfoFrame, 175}, {ctl::kBackupCheck, 176}, {ctl::kRowLabels, 177}, {ctl::kSearch, 178},
      {ctl::kNext, 179},      {ctl::kHint, 183},        {ctl::kHint, 99},       {ctl::kHint, 192},
      {ctl::kFinish, 181},    {ctl::kCancel, 182},
  };
  WizardWindow window;
  // The three languages lie 98 ids apart: the Next caption 179 is also tried as 277 and 375, the
  // hint 99 as 197 and 295.
  for (int offset : {0, 98, 196}) {
    for (const auto& [id, englishId] : shown) {
      SCOPED_TRACE(testing::Message() << "control " << id << " string " << englishId + offset);
      QWidget& control = *window.Control(id);
      SetControlText(control, texts::LoadString(englishId + offset));
      EXPECT_TRUE(TextFits(control)) << texts::LoadString(englishId + offset);
    }
  }
  QWidget& frame = *window.Control(ctl::kPageFrame);
  SetControlText(frame,
                 "Die Aktualisierung der Geräte-Konfigurationsdaten hat begonnen - Beachten Sie die Hinweise "
                 "auf dem Gerätedisplay!");
  EXPECT_TRUE(TextFits(frame));
}

TEST(WindowLayout, AboutBoxIsTheSameInEveryLanguage) {
  CAboutDlg about(nullptr);
  const DialogBaseUnits units = BaseUnitsOf(about.font());
  EXPECT_EQ(about.size(), MapDialogRect(units, 0, 0, 191, 95).size());
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Info VESK 710 M online Firmware-Update"));
  EXPECT_EQ(about.Text()->text(), QStringLiteral("VESK 710 M online Firmware-Update\nVersion 1.0.0.0"));
  EXPECT_TRUE(TextFits(*about.Text()));
  EXPECT_EQ(about.OkButton()->geometry(), MapDialogRect(units, 71, 74, 50, 14));
  // Our own picture, in its own size within its place.
  const QPixmap picture = about.Picture()->pixmap();
  ASSERT_FALSE(picture.isNull());
  // The picture may be up to 2 pixels narrower than its label: in one 60 wide, 58 to 60 pass.
  EXPECT_LE(picture.width(), about.Picture()->width());
  EXPECT_GE(picture.width(), about.Picture()->width() - 2);
}

// After a backup the upload text keeps its byte count while the download text shows the
// download and then the manifestation in the same place: only the download text is to be seen
// there, never the two drawn over each other.
TEST(WindowLayout, TheDownloadTextCoversTheUploadTextKeptBeneathIt) {
  WizardWindow window;
  auto* download = window.ControlAs<QLabel>(ctl::kDownloadText);
  auto* upload = window.ControlAs<QLabel>(ctl::kUploadText);
  // The one rectangle grabbed below shows both labels only if they share it, so the test stops
  // here otherwise.
  ASSERT_EQ(download->geometry(), upload->geometry());
  download->setText(QStringLiteral("Manifestation: 100%"));
  upload->setText(QStringLiteral("Upload: 196608 byte"));
  // The window itself stays unshown; grab renders it all the same, and these calls decide which of
  // the two labels is painted.
  download->show();
  upload->hide();
  const QImage alone = window.grab(download->geometry()).toImage();
  upload->show();
  // With the upload label now shown too, the pixels stay equal only if the download label lies
  // above it and paints its whole background.
  EXPECT_EQ(window.grab(download->geometry()).toImage(), alone);
}

}  // namespace
