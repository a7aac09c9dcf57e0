/*
 * Creates the Qt widget for a row of the control table and gives it its place, visibility and
 * enabled state; also sets and reads back the text of an existing control. MakeControl is the way
 * in: it has MakeWidget choose the widget by kind, then corrects the rectangle where Qt and the
 * layout differ. SetControlText and ControlText tell a widget's kind by casting, so they need no
 * ControlSpec.
 */
#include "ui/ControlFactory.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/TerminalListView.h"
#include "wizard/ControlIds.h"

namespace {

// Dynamic property that keeps a label's text with its '&' signs, which StaticText takes out of the
// shown text.
constexpr const char* kLayoutTextProperty = "zoziText";

std::unique_ptr<QWidget> MakeStatic(const ControlSpec& spec, QWidget* parent) {
  auto label = std::make_unique<QLabel>(parent);
  label->setTextFormat(Qt::PlainText);
  if (spec.id == ctl::kHint) {
    // The hint line is one line, centred vertically in its place.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    label->setWordWrap(true);
    label->setAlignment((spec.align == TextAlign::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  }
  // Goes through SetControlText, not setText, so that the raw text is stored for ControlText as
  // well.
  SetControlText(*label, spec.text);
  return label;
}

std::unique_ptr<QWidget> MakeGroupBox(const ControlSpec& spec, QWidget* parent) {
  auto group = std::make_unique<QGroupBox>(QString::fromUtf8(spec.text), parent);
  // The frame runs through the middle of the title, which starts at the top of the
  // control: the layouts place the controls inside with that in mind.
  const int half = group->fontMetrics().height() / 2;
  // Half the title height becomes the top margin: a title 14 pixels high puts the frame 7 pixels
  // down.
  group->setStyleSheet(
      QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                     " margin-top: %1px; }"
                     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }")
          .arg(half));
  return group;
}

std::unique_ptr<QWidget> MakeList(QWidget* parent) {
  auto list = std::make_unique<TerminalListView>(parent);
  list->setColumnCount(0);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  // Rows are not re-sorted and columns cannot be dragged, so an index keeps naming the same row or
  // column.
  list->setSortingEnabled(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideRight);
  list->header()->setSectionsClickable(false);
  list->header()->setSectionsMovable(false);
  list->header()->setStretchLastSection(false);
  list->header()->setSortIndicatorShown(false);
  list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The selection stays visible in the same colour when the list loses the focus.
  QPalette palette = list->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  list->setPalette(palette);
  return list;
}

std::unique_ptr<QWidget> MakeWidget(const ControlSpec& spec, QWidget* parent) {
  switch (spec.kind) {
    case ControlKind::Picture: {
      auto picture = std::make_unique<QLabel>(parent);
      picture->setAlignment(Qt::AlignCenter);
      return picture;
    }
    case ControlKind::GroupBox: return MakeGroupBox(spec, parent);
    case ControlKind::ListView: return MakeList(parent);
    case ControlKind::CheckBox: return std::make_unique<QCheckBox>(QString::fromUtf8(spec.text), parent);
    case ControlKind::Static: return MakeStatic(spec, parent);
    case ControlKind::DropDownList: return std::make_unique<QComboBox>(parent);
    case ControlKind::PushButton: return std::make_unique<QPushButton>(QString::fromUtf8(spec.text), parent);
    case ControlKind::ProgressBar: {
      auto bar = std::make_unique<QProgressBar>(parent);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
  }
  // Not reached for the kinds above; a plain widget keeps MakeControl from working on a null
  // pointer.
  return std::make_unique<QWidget>(parent);
}

}  // namespace

// The caller owns the widget although it also has a Qt parent: let the pointer go before the
// parent, or the parent deletes the widget first and the pointer a second time.
std::unique_ptr<QWidget> MakeControl(const ControlSpec& spec, const DialogBaseUnits& units, QWidget* parent) {
  std::unique_ptr<QWidget> control = MakeWidget(spec, parent);
  QRect place = MapDialogRect(units, spec.x, spec.y, spec.width, spec.height);
  // The hint line may use the place of the Back button, which is never shown: the longer
  // hints need it with this font.
  if (spec.id == ctl::kHint)
    if (const ControlSpec* next = FindControl(ctl::kNext))
      place.setRight(MapDialogRect(units, next->x - 4, 0, 0, 0).x() - 1);
  // A drop-down list's layout height includes its open list; closed it is one line high.
  if (spec.kind == ControlKind::DropDownList) place.setHeight(control->sizeHint().height());
  control->setGeometry(place);
  // Said outright in both directions, since a child made under a window already on screen stays
  // hidden until it is shown.
  control->setHidden(!spec.visible);
  control->setEnabled(spec.enabled);
  return control;
}

QString StaticText(const std::string& text) {
  const QString in = QString::fromUtf8(text);
  QString out;
  out.reserve(in.size());
  // "Save && &Quit" becomes "Save & Quit"; a lone '&' at the very end is dropped, as nothing
  // follows it.
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != u'&') {
      out += in[i];
    } else if (i + 1 < in.size()) {
      out += in[++i];  // "&&" gives '&', "&x" gives 'x'
    }
  }
  return out;
}

// Group boxes and buttons get the text unchanged because Qt resolves '&' in them itself; a label
// without a buddy would show the sign, so its text goes through StaticText.
void SetControlText(QWidget& control, const std::string& text) {
  if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(QString::fromUtf8(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(QString::fromUtf8(text));
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(StaticText(text));
    label->setProperty(kLayoutTextProperty, QString::fromUtf8(text));
  } else {
    control.setWindowTitle(QString::fromUtf8(text));
  }
}

std::string ControlText(const QWidget& control) {
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title().toStdString();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
    return button->text().toStdString();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    // Read back as it was set, mnemonic prefixes included.
    const QVariant raw = label->property(kLayoutTextProperty);
    // A label whose text was not set by SetControlText has no such property and gives what it
    // shows.
    return (raw.isValid() ? raw.toString() : label->text()).toStdString();
  }
  // For a drop-down list the text is the chosen entry, empty when none is chosen.
  if (const auto* combo = qobject_cast<const QComboBox*>(&control)) return combo->currentText().toStdString();
  return control.windowTitle().toStdString();
}
