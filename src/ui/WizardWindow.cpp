#include "ui/WizardWindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <utility>

#include "ui/ControlFactory.h"
#include "wizard/ControlIds.h"
#include "wizard/ControlTable.h"

WizardWindow::WizardWindow() {
  // A plain application window (task-bar entry) with close box, no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  m_units = BaseUnitsOf(font());
  setFixedSize(MapDialogRect(m_units, 0, 0, kWizardWidthDu, kWizardHeightDu).size());
  setWindowTitle(QString::fromUtf8(kWizardLayoutCaption));
  setSizeGripEnabled(false);

  // Created in table order: that is the stacking and the tab order of the layout.
  for (const ControlSpec& spec : WizardControls()) m_controls[spec.id] = MakeControl(spec, m_units, this);
  // The download and the upload text share one place, and after a backup both stay shown (the
  // upload's byte count is kept while the download runs): the download text is the one to read,
  // so it lies on top and covers the other with the window's background.
  if (QWidget* download = Control(ctl::kDownloadText)) {
    download->setAutoFillBackground(true);
    download->raise();
  }

  // Enter means Next and nothing else: no button becomes the default by taking the focus
  // (after Next the focus rests on Cancel), and a disabled or hidden Next takes no Enter.
  for (const auto& [id, control] : m_controls)
    if (auto* button = qobject_cast<QPushButton*>(control.get())) button->setAutoDefault(false);
  ChooseDefaultButton();
}

// Next takes Enter while it is shown (even disabled: then Enter does nothing); on the last
// page, where Next is gone and Finish is offered, Finish takes it.
void WizardWindow::ChooseDefaultButton() {
  auto* next = ControlAs<QPushButton>(ctl::kNext);
  auto* finish = ControlAs<QPushButton>(ctl::kFinish);
  const bool finishTakesEnter =
      finish && !finish->isHidden() && finish->isEnabledTo(this) && (!next || next->isHidden());
  if (next) next->setDefault(!finishTakesEnter);
  if (finish) finish->setDefault(finishTakesEnter);
}

// The controls (members) go before the QDialog base, each leaving its parent cleanly.
WizardWindow::~WizardWindow() = default;

QWidget* WizardWindow::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second.get();
}

std::vector<int> WizardWindow::ControlIds() const {
  std::vector<int> ids;
  for (const auto& [id, control] : m_controls) ids.push_back(id);
  return ids;
}

void WizardWindow::AddMenuEntry(unsigned commandId, const std::string& text) {
  m_menu.emplace_back(commandId, QString::fromUtf8(text));
}

void WizardWindow::BeforeShown(std::function<void()> work) {
  if (isVisible())
    work();
  else
    m_beforeShown.push_back(std::move(work));
}

void WizardWindow::showEvent(QShowEvent* event) {
  for (const auto& work : std::exchange(m_beforeShown, {})) work();
  QDialog::showEvent(event);
}

void WizardWindow::reject() {
  if (onCloseRequest) onCloseRequest();
}

void WizardWindow::contextMenuEvent(QContextMenuEvent* event) {
  OpenMenu(event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPlace() : event->globalPos());
}

// Where a menu asked for from the keyboard opens: on the current row when the terminal list
// has the focus (so that the row's own entry is offered, as with the mouse), else on the
// control that has the focus.
QPoint WizardWindow::KeyboardMenuPlace() const {
  QWidget* focus = focusWidget();
  if (auto* list = ControlAs<QTreeWidget>(ctl::kDeviceList); list && focus == list && list->currentItem()) {
    const QRect row = list->visualItemRect(list->currentItem());
    if (list->viewport()->rect().intersects(row))
      return list->viewport()->mapToGlobal(QPoint(row.left() + row.height(), row.center().y()));
  }
  if (focus && isAncestorOf(focus)) return focus->mapToGlobal(focus->rect().center());
  return mapToGlobal(rect().center());
}

void WizardWindow::OpenMenu(const QPoint& globalPos) {
  // The Menu key may come as a key and as a menu request of the platform: one menu at a time.
  if (m_menuOpen) return;
  QMenu menu(this);
  if (pointerMenuEntry) {
    auto [text, action] = pointerMenuEntry(globalPos);
    if (!text.empty()) {
      connect(menu.addAction(QString::fromUtf8(text)), &QAction::triggered, this, action);
      if (!m_menu.empty()) menu.addSeparator();
    }
  }
  for (const auto& [commandId, text] : m_menu) {
    const unsigned command = commandId;
    connect(menu.addAction(text), &QAction::triggered, this, [this, command] {
      if (onMenuCommand) onMenuCommand(command);
    });
  }
  if (menu.isEmpty()) return;
  m_menuOpen = true;
  menu.exec(globalPos);
  m_menuOpen = false;
}

// F1 reaches the window from any control that has no use for it; so do the keys of the
// context menu, the Menu key and Shift+F10.
void WizardWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && !m_menu.empty()) {
    if (onMenuCommand) onMenuCommand(m_menu.front().first);
    return;
  }
  if ((event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
      (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    OpenMenu(KeyboardMenuPlace());
    return;
  }
  QDialog::keyPressEvent(event);
}
