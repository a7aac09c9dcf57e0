// The window and its controls: texts, states, the terminal list and the drop-down lists.
#include "ui/QtDialogHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "texts/Language.h"
#include "ui/Artwork.h"
#include "ui/ControlFactory.h"
#include "ui/QtTranslations.h"
#include "ui/TerminalListView.h"
#include "ui/WizardHandlers.h"
#include "wizard/ControlIds.h"

QtDialogHost::QtDialogHost(DeviceLibrary& library)
    : m_library(library),
      m_window(std::make_unique<WizardWindow>()),
      m_deviceTimer(std::make_unique<QTimer>()) {
  m_deviceTimer->setSingleShot(true);
  connect(m_deviceTimer.get(), &QTimer::timeout, this, &QtDialogHost::PumpDeviceEvents);
  ConnectControls();
}

QtDialogHost::~QtDialogHost() {
  while (m_waitDepth > 0) EndWaitCursor();
}

void QtDialogHost::ConnectControls() {
  WizardWindow& w = *m_window;
  const auto onClick = [&](int id, void (WizardHandlers::*handler)()) {
    if (auto* button = w.ControlAs<QAbstractButton>(id))
      connect(button, &QAbstractButton::clicked, this,
              [this, handler] { Deliver([&](auto& h) { (h.*handler)(); }); });
  };
  onClick(ctl::kFinish, &WizardHandlers::OnOK);
  onClick(ctl::kCancel, &WizardHandlers::OnCancel);
  onClick(ctl::kNext, &WizardHandlers::OnNext);
  onClick(ctl::kBack, &WizardHandlers::OnBack);
  onClick(ctl::kSearch, &WizardHandlers::OnSearch);
  onClick(ctl::kBackupCheck, &WizardHandlers::OnBackupCheck);
  // Only a choice of the user counts as a selection change, as with the list below.
  connect(Combo(ctl::kPackageCombo), &QComboBox::activated, this,
          [this] { Deliver([](auto& h) { h.OnPackageSelChange(); }); });
  connect(Combo(ctl::kBackupCombo), &QComboBox::activated, this,
          [this] { Deliver([](auto& h) { h.OnBackupSelChange(); }); });
  connect(List()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_listUpdating) return;
    const bool selected = ListSelectedRow() >= 0;
    Deliver([selected](auto& h) { h.OnDeviceListItemChanged(selected); });
  });
  w.onCloseRequest = [this] {
    // Escape and the close box stand for Cancel; while Cancel is disabled (a part is being
    // written) the wizard says that it closes once the part has ended.
    QWidget* cancel = m_window->Control(ctl::kCancel);
    if (cancel && !cancel->isEnabledTo(m_window.get())) {
      Deliver([](auto& h) { h.OnStopRequest(false); });
      return;
    }
    Deliver([](auto& h) { h.OnCancel(); });
  };
  w.onMenuCommand = [this](unsigned command) { Deliver([command](auto& h) { h.OnSysCommand(command); }); };
  w.pointerMenuEntry = [this](const QPoint& globalPos) -> std::pair<std::string, std::function<void()>> {
    QTreeWidget* list = List();
    if (!m_handlers || m_ended ||
        !list->viewport()->rect().contains(list->viewport()->mapFromGlobal(globalPos)))
      return {};
    const int row = list->indexAt(list->viewport()->mapFromGlobal(globalPos)).row();
    if (row < 0) return {};
    return {m_handlers->RowMenuText(row), [this, row] { Deliver([row](auto& h) { h.OnRowMenu(row); }); }};
  };
  if (auto* list = qobject_cast<TerminalListView*>(List())) {
    list->emptyText = [this] {
      return m_handlers && !m_ended ? QString::fromStdString(m_handlers->EmptyListText()) : QString();
    };
  }
}

QTreeWidget* QtDialogHost::List() const {
  return m_window->ControlAs<QTreeWidget>(ctl::kDeviceList);
}
QComboBox* QtDialogHost::Combo(int id) const {
  return m_window->ControlAs<QComboBox>(id);
}

// ---------------- window ----------------

void QtDialogHost::SetCaption(const std::string& caption) {
  m_window->setWindowTitle(QString::fromUtf8(caption));
}

void QtDialogHost::SetWindowIcon(int iconId) {
  // Decoding the icon's sizes is a tenth of the start: it waits until the first box is on
  // the screen (the first turn of its event loop), or until the window is shown if that
  // comes first.
  m_pendingIcon = iconId;
  QTimer::singleShot(0, m_window.get(), [this] { ApplyWindowIcon(); });
  m_window->BeforeShown([this] { ApplyWindowIcon(); });
}

void QtDialogHost::ApplyWindowIcon() {
  if (!m_pendingIcon) return;
  const QIcon icon = ArtworkIcon(*std::exchange(m_pendingIcon, std::nullopt));
  m_window->setWindowIcon(icon);
  QApplication::setWindowIcon(icon);  // the message boxes too
}

void QtDialogHost::AppendSystemMenuItem(unsigned commandId, const std::string& text) {
  m_window->AddMenuEntry(commandId, text);
}

std::string QtDialogHost::AppTitle() const {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

uint16_t QtDialogHost::SystemLanguageId() const {
  return WindowLanguageId();
}

// ---------------- controls ----------------

void QtDialogHost::SetText(int id, const std::string& text) {
  if (QWidget* control = m_window->Control(id)) SetControlText(*control, text);
}

std::string QtDialogHost::GetText(int id) const {
  const QWidget* control = m_window->Control(id);
  return control ? ControlText(*control) : std::string();
}

void QtDialogHost::Show(int id, bool visible) {
  if (QWidget* control = m_window->Control(id)) control->setHidden(!visible);
  if (id == ctl::kNext || id == ctl::kFinish) m_window->ChooseDefaultButton();
}

// The control's own state, also while the window itself is not yet shown.
bool QtDialogHost::IsVisible(int id) const {
  const QWidget* control = m_window->Control(id);
  return control && !control->isHidden();
}

void QtDialogHost::Enable(int id, bool enabled) {
  if (QWidget* control = m_window->Control(id)) control->setEnabled(enabled);
  if (id == ctl::kNext || id == ctl::kFinish) m_window->ChooseDefaultButton();
}

bool QtDialogHost::IsEnabled(int id) const {
  const QWidget* control = m_window->Control(id);
  return control && control->isEnabledTo(m_window.get());
}

void QtDialogHost::SetFocus(int id) {
  if (QWidget* control = m_window->Control(id)) control->setFocus(Qt::OtherFocusReason);
}

void QtDialogHost::SetImage(int id, int bitmapId) {
  auto* picture = m_window->ControlAs<QLabel>(id);
  if (!picture) return;
  // Decoded only for the window: the start notices before it need none of it.
  m_window->BeforeShown(
      [picture, bitmapId] { picture->setPixmap(ArtworkBitmapFor(bitmapId, picture->size())); });
}

void QtDialogHost::SetFont(int id, const std::string& face, int height, int weight) {
  if (QWidget* control = m_window->Control(id)) control->setFont(LayoutFont(face, height, weight));
}

// ---------------- list view ----------------

void QtDialogHost::ListInsertColumn(int column, const std::string& header) {
  QTreeWidget* list = List();
  const int count = list->columnCount();
  if (column < 0) return;
  if (column >= count) {
    list->setColumnCount(column + 1);
    list->headerItem()->setText(column, QString::fromUtf8(header));
    return;
  }
  list->setColumnCount(count + 1);
  for (int c = count; c > column; --c) list->headerItem()->setText(c, list->headerItem()->text(c - 1));
  list->headerItem()->setText(column, QString::fromUtf8(header));
}

int QtDialogHost::ListSizeColumnToHeader(int column) {
  QTreeWidget* list = List();
  if (column < 0 || column >= list->columnCount()) return 0;
  QHeaderView* header = list->header();
  int width = header->sectionSizeHint(column);
  // The last column takes the rest of the list's width, as the platform's list does.
  if (column == list->columnCount() - 1) {
    int others = 0;
    for (int c = 0; c < column; ++c) others += list->columnWidth(c);
    // Measured from the frame: before the window is first shown the viewport has no size yet.
    width = std::max(width, list->width() - 2 * list->frameWidth() - others);
  }
  list->setColumnWidth(column, width);
  return width;
}

void QtDialogHost::ListSetColumnWidth(int column, int width) {
  if (column >= 0 && column < List()->columnCount()) List()->setColumnWidth(column, width);
}

void QtDialogHost::ListSetFullRowSelect() {
  List()->setSelectionBehavior(QAbstractItemView::SelectRows);
  List()->setAllColumnsShowFocus(true);
}

void QtDialogHost::ListDeleteAllRows() {
  m_listUpdating = true;
  List()->clear();
  m_listUpdating = false;
}

void QtDialogHost::ListInsertRow(int row, const std::vector<std::string>& cells) {
  QTreeWidget* list = List();
  QStringList texts;
  for (const std::string& cell : cells) texts << QString::fromUtf8(cell);
  auto item = std::make_unique<QTreeWidgetItem>(texts);
  m_listUpdating = true;
  list->insertTopLevelItem(std::clamp(row, 0, list->topLevelItemCount()),
                           item.release());  // the list owns it
  m_listUpdating = false;
}

void QtDialogHost::ListSetRowNote(int row, const std::string& note) {
  QTreeWidget* list = List();
  QTreeWidgetItem* item = list->topLevelItem(row);
  if (item == nullptr) return;
  m_listUpdating = true;
  qDeleteAll(item->takeChildren());
  // Lines under the terminal's row, over the whole width, that cannot be selected: the row
  // stays the terminal, the lines say why it cannot be used and what to do. Broken to the
  // list's width, since a tree view shows each item on one line.
  const QString text = QString::fromUtf8(note);
  const QFontMetrics metrics(list->font());
  const int width = std::max(list->width() - 2 * list->frameWidth() - list->indentation() - 24, 120);
  QString line;
  auto addLine = [&] {
    auto child = std::make_unique<QTreeWidgetItem>(QStringList{line});
    child->setFlags(Qt::ItemIsEnabled);
    child->setToolTip(0, text);
    child->setForeground(0, list->palette().brush(QPalette::Disabled, QPalette::Text));
    item->addChild(child.release());  // the row owns it
    item->child(item->childCount() - 1)->setFirstColumnSpanned(true);
    line.clear();
  };
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      addLine();
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) addLine();
  item->setExpanded(item->childCount() > 0);
  for (int column = 0; column < item->columnCount(); ++column)
    item->setToolTip(column, note.empty() ? QString() : text);
  m_listUpdating = false;
}

int QtDialogHost::ListRowCount() const {
  return List()->topLevelItemCount();
}

std::string QtDialogHost::ListCell(int row, int column) const {
  const QTreeWidgetItem* item = List()->topLevelItem(row);
  return item ? item->text(column).toStdString() : std::string();
}

int QtDialogHost::ListSelectedRow() const {
  const QList<QTreeWidgetItem*> selected = List()->selectedItems();
  return selected.isEmpty() ? -1 : List()->indexOfTopLevelItem(selected.front());
}

// ---------------- drop-down lists, check box, progress bar ----------------

void QtDialogHost::ComboReset(int id) {
  if (QComboBox* combo = Combo(id)) combo->clear();
}

void QtDialogHost::ComboAdd(int id, const std::string& text) {
  QComboBox* combo = Combo(id);
  if (!combo) return;
  const bool wasEmpty = combo->count() == 0;
  combo->addItem(QString::fromUtf8(text));
  // Adding an entry selects nothing; the first one would otherwise become current.
  if (wasEmpty) combo->setCurrentIndex(-1);
}

int QtDialogHost::ComboCount(int id) const {
  const QComboBox* combo = Combo(id);
  return combo ? combo->count() : 0;
}

int QtDialogHost::ComboSelected(int id) const {
  const QComboBox* combo = Combo(id);
  return combo ? combo->currentIndex() : -1;
}

void QtDialogHost::ComboSelect(int id, int index) {
  QComboBox* combo = Combo(id);
  if (combo && index >= -1 && index < combo->count()) combo->setCurrentIndex(index);
}

std::string QtDialogHost::ComboItem(int id, int index) const {
  const QComboBox* combo = Combo(id);
  return combo ? combo->itemText(index).toStdString() : std::string();
}

bool QtDialogHost::IsChecked(int id) const {
  const auto* box = m_window->ControlAs<QCheckBox>(id);
  return box && box->isChecked();
}

void QtDialogHost::ProgressSetRange(int low, int high) {
  if (auto* bar = m_window->ControlAs<QProgressBar>(ctl::kProgress)) bar->setRange(low, high);
}

void QtDialogHost::ProgressSetPos(int pos) {
  if (auto* bar = m_window->ControlAs<QProgressBar>(ctl::kProgress)) bar->setValue(pos);
}
