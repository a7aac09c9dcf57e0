// What the user does in the window reaches the right handler, and only what the user does:
// the wizard's own changes to lists and drop-down lists are not reported back to it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <functional>

#include "support/FakeDeviceLibrary.h"
#include "ui/QtDialogHost.h"
#include "ui/UiTestSupport.h"
#include "wizard/ControlIds.h"

namespace {

using ui_test::RecordingHandlers;

// Each test gets a fresh window host whose handlers only record what reaches them. A test plays
// the user by sending Qt events to the widgets or working them directly, plays the wizard by
// calling the host's own methods, and then compares the recorded names in order. An empty record
// after a host call is as much a result as a name after a click.
class HostRouting : public testing::Test {
 protected:
  // The body runs when all members are built, so handlers may be handed over here although it is
  // declared after host.
  HostRouting() { host.SetHandlers(&handlers); }
  // Returns the recorded names and leaves the record empty, so each check sees only what came
  // since the last one. Called without using the result, it discards calls that a test's
  // preparation caused.
  std::vector<std::string> TakeCalls() { return std::exchange(handlers.calls, {}); }
  // sendEvent delivers at once, so the handlers have run when this returns. The key goes straight
  // to the target, whether or not it has the focus, and Qt passes it on to the parent widgets if
  // the target ignores it.
  void Key(QWidget& target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
  }

  // The window shown with the menu entries given, and two terminals listed of which the one
  // in DFU mode, at `dfuRow`, offers its own entry.
  void ShowTwoTerminals(int dfuRow, const std::vector<std::pair<unsigned, std::string>>& menu) {
    for (const auto& [command, text] : menu) host.AppendSystemMenuItem(command, text);
    // The columns come first, one for each of the three cells that the rows below bring.
    for (int column = 0; column < 3; ++column) host.ListInsertColumn(column, "c");
    for (int row = 0; row < 2; ++row)
      host.ListInsertRow(row, {std::to_string(row + 1),
                               row == dfuRow ? "VESK 710 M online KVRAX DFU V 1.2.0 V.4.7.0"
                                             : "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0",
                               row == dfuRow ? "0071000123" : "0071000456"});
    // dfuRow is captured by value because the handler is called long after this method has
    // returned. The empty string stands for a row without an entry of its own.
    handlers.rowMenuText = [dfuRow](int row) {
      return row == dfuRow ? std::string("Return terminal 0071000123") : std::string();
    };
    host.Window().show();
    host.Window().activateWindow();
    // Gives the window system events time to show and activate the window before a test sets the
    // focus or opens a menu.
    ui_test::ProcessEventsFor(20);
  }
  // Notes the entries of each menu that opens into `shown`, then chooses its first entry or
  // just closes it.
  void WatchMenus(std::vector<std::string>& shown, bool chooseFirst) {
    // A timer does the watching because the tests read the entries right after the event that
    // opens the menu: the menu has to be read and closed while that call is still under way. The
    // list `shown` is held by reference and must outlive all event processing.
    QObject::connect(&m_menuPoll, &QTimer::timeout, [&shown, chooseFirst] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions())
          if (!a->isSeparator()) shown.push_back(a->text().toStdString());
        // The first entry tells whose entry stands on top: a row's own entry records RowMenu, a
        // window entry SysCommand.
        if (chooseFirst) menu->actions().value(0)->trigger();
        // Needed in both modes, since triggering an action from code does not close its menu. An
        // open menu would be noted again at the next tick.
        menu->close();
      }
    });
    m_menuPoll.start(10);
  }

  // The host is built with a reference to the library, so the library must stay declared before
  // it: it is then constructed first and destroyed last.
  testing_support::FakeDeviceLibrary library;
  QtDialogHost host{library};
  RecordingHandlers handlers;
  QTimer m_menuPoll;
};

TEST_F(HostRouting, ButtonsAndTheCheckBoxReachTheirHandlers) {
  const std::pair<int, const char*> cases[] = {
      {ctl::kFinish, "OK"}, {ctl::kCancel, "Cancel"}, {ctl::kNext, "Next"},
      {ctl::kBack, "Back"}, {ctl::kSearch, "Search"}, {ctl::kBackupCheck, "BackupCheck"},
  };
  for (const auto& [id, handler] : cases) {
    // click() does nothing on a disabled button, so each control is enabled first, whatever state
    // the wizard's start leaves it in.
    host.Enable(id, true);
    host.Window().ControlAs<QAbstractButton>(id)->click();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{handler}) << id;
  }
  // Nothing here sets the mark through the host; the single click in the loop did it.
  EXPECT_TRUE(host.IsChecked(ctl::kBackupCheck)) << "an automatic check box";
}

TEST_F(HostRouting, EscapeAndTheCloseBoxCancelOnlyWhileCancelIsEnabled) {
  host.Window().show();
  Key(host.Window(), Qt::Key_Escape);
  QCloseEvent close;
  QApplication::sendEvent(&host.Window(), &close);
  // One Cancel comes from the key and one from the close event.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Cancel", "Cancel"}));
  // A QCloseEvent starts out accepted, so the window must refuse it explicitly or Qt would hide
  // it.
  EXPECT_FALSE(close.isAccepted()) << "the wizard decides whether the window ends";

  host.Enable(ctl::kCancel, false);  // a transfer is running
  Key(host.Window(), Qt::Key_Escape);
  QCloseEvent closeAgain;
  QApplication::sendEvent(&host.Window(), &closeAgain);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_TRUE(host.Window().isVisible());
  host.Window().hide();
}

// After Next the focus rests on Cancel; Enter must still mean Next, and nothing at all
// while Next is disabled, or hidden with no Finish; on the last page (Next gone, Finish
// offered) it means Finish.
TEST_F(HostRouting, EnterPressesNextOrOnTheLastPageFinishButNeverCancel) {
  struct Case {
    bool nextEnabled;
    bool nextVisible;
    bool finishVisible;
    int focus;
    // The calls expected from one key press; the loop presses two keys and doubles them.
    std::vector<std::string> calls;
  };
  // The last case is the subtle one: Next is visible but disabled while Finish is offered, and
  // Enter does nothing. Finish takes over only when Next is hidden, not when it is merely
  // disabled.
  const Case cases[] = {
      {true, true, false, ctl::kCancel, {"Next"}}, {true, true, false, ctl::kDeviceList, {"Next"}},
      {false, true, false, ctl::kCancel, {}},      {true, false, false, ctl::kCancel, {}},
      {true, false, true, ctl::kFinish, {"OK"}},   {true, false, true, ctl::kDeviceList, {"OK"}},
      {false, true, true, ctl::kCancel, {}},
  };
  host.Window().show();
  for (const Case& c : cases) {
    host.Show(ctl::kNext, c.nextVisible);
    host.Enable(ctl::kNext, c.nextEnabled);
    host.Show(ctl::kFinish, c.finishVisible);
    host.Enable(ctl::kFinish, c.finishVisible);
    // The control must be visible and enabled before SetFocus, as Qt gives the focus to no other.
    // This comes after the lines for Next and Finish, so the focused control ends up usable in
    // every case.
    host.Show(c.focus, true);
    host.Enable(c.focus, true);
    host.SetFocus(c.focus);
    QWidget* focused = host.Window().Control(c.focus);
    Key(*focused, Qt::Key_Return);
    // Qt has separate codes for the main key (Return) and the keypad key (Enter); both must act.
    // Expecting {"Next"} for one press thus gives {"Next", "Next"}, and an empty list stays empty.
    Key(*focused, Qt::Key_Enter);
    std::vector<std::string> twice = c.calls;
    twice.insert(twice.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(TakeCalls(), twice) << "focus " << c.focus << ", Next enabled " << c.nextEnabled;
  }
  host.Window().hide();
}

TEST_F(HostRouting, OnlyTheUsersChoiceCountsAsAComboSelectionChange) {
  for (const char* name : {"a.ppu", "b.ppu", "c.ppu"}) host.ComboAdd(ctl::kPackageCombo, name);
  EXPECT_EQ(host.ComboSelected(ctl::kPackageCombo), -1) << "adding entries selects none";
  host.ComboSelect(ctl::kPackageCombo, 2);
  EXPECT_EQ(host.ComboSelected(ctl::kPackageCombo), 2);
  EXPECT_EQ(host.GetText(ctl::kPackageCombo), "c.ppu");
  EXPECT_TRUE(TakeCalls().empty());

  // Up moves from entry 2 to entry 1, and this time the change is reported.
  Key(*host.Window().Control(ctl::kPackageCombo), Qt::Key_Up);
  EXPECT_EQ(host.ComboSelected(ctl::kPackageCombo), 1);
  host.ComboAdd(ctl::kBackupCombo, "x.bak");
  host.ComboAdd(ctl::kBackupCombo, "y.bak");
  Key(*host.Window().Control(ctl::kBackupCombo), Qt::Key_Down);
  // Exactly two names: the two ComboAdd calls on the backup list in between left no trace.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"PackageSelChange", "BackupSelChange"}));

  host.ComboReset(ctl::kPackageCombo);
  EXPECT_EQ(host.ComboCount(ctl::kPackageCombo), 0);
  EXPECT_EQ(host.ComboSelected(ctl::kPackageCombo), -1);
}

TEST_F(HostRouting, ListReportsTheUsersSelectionButNotItsRefill) {
  QTreeWidget& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  host.ListInsertColumn(0, "Device");
  host.ListInsertColumn(1, "ID Number");
  host.ListInsertRow(0, {"1", "0071000123"});
  host.ListInsertRow(1, {"2", "0071000456"});
  // Inserting at 1 pushes the former row 1 down, so its ID number is then read from row 2.
  host.ListInsertRow(1, {"between", "X"});
  EXPECT_EQ(host.ListCell(2, 1), "0071000456");
  EXPECT_EQ(host.ListSelectedRow(), -1);

  // A change made on the selection model stands for the user's choice, as it does not pass through
  // the host's methods.
  list.selectionModel()->select(list.model()->index(2, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(host.ListSelectedRow(), 2);
  list.selectionModel()->clearSelection();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ListSelected", "ListUnselected"}));

  list.selectionModel()->select(list.model()->index(0, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Drops the ListSelected of the line above. The row stays selected on purpose: deleting it
  // removes the selection too, and that must not be reported as ListUnselected.
  TakeCalls();
  host.ListDeleteAllRows();
  EXPECT_EQ(host.ListRowCount(), 0);
  EXPECT_EQ(host.ListSelectedRow(), -1);
  EXPECT_TRUE(TakeCalls().empty());
}

// A terminal that cannot be opened keeps its row; the line under it says why, cannot be
// selected and is no row of the wizard's list.
TEST_F(HostRouting, ARowNoteIsALineUnderTheRowAndNoRowItself) {
  QTreeWidget& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  host.ListInsertColumn(0, "Device");
  host.ListInsertColumn(1, "ID Number");
  host.ListInsertRow(0, {"1", "0071000123"});
  host.ListInsertRow(1, {"2", "0071000456"});
  host.ListSetRowNote(0, "No access: install the udev rule");
  EXPECT_EQ(host.ListRowCount(), 2);
  EXPECT_EQ(host.ListCell(1, 1), "0071000456");
  // The note's lines are children of the row's top-level item, which is why the row count stays 2
  // and row 1 keeps its number.
  QTreeWidgetItem* row = list.topLevelItem(0);
  ASSERT_GE(row->childCount(), 1);
  QStringList lines;  // broken to the list's width
  for (int i = 0; i < row->childCount(); ++i) {
    lines << row->child(i)->text(0);
    EXPECT_FALSE(row->child(i)->flags() & Qt::ItemIsSelectable);
  }
  EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), "No access: install the udev rule");
  EXPECT_TRUE(row->isExpanded());
  // An empty note takes the lines away again.
  host.ListSetRowNote(0, "");
  EXPECT_EQ(row->childCount(), 0);
  EXPECT_TRUE(TakeCalls().empty());
}

// A click as the user makes it, on the list's visible area.
void Click(QWidget& viewport, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF local(at);
  const QPointF global(viewport.mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(&viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(&viewport, &release);
}

TEST_F(HostRouting, AClickOnTheListsEmptyPartClearsTheSelectionAsCtrlClickDoes) {
  QTreeWidget& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  host.ListInsertColumn(0, "Device");
  host.ListInsertRow(0, {"1"});
  host.ListInsertRow(1, {"2"});
  host.Window().show();
  QApplication::processEvents();
  QWidget& viewport = *list.viewport();
  const QPoint row1 = list.visualItemRect(list.topLevelItem(1)).center();
  // A point 8 pixels below the last row; the two assertions make sure that it is still inside the
  // list and on no item.
  const QPoint empty(row1.x(), list.visualItemRect(list.topLevelItem(1)).bottom() + 8);
  ASSERT_LT(empty.y(), viewport.height());
  ASSERT_FALSE(list.indexAt(empty).isValid());

  Click(viewport, row1);
  EXPECT_EQ(host.ListSelectedRow(), 1);
  Click(viewport, row1, Qt::ControlModifier);
  EXPECT_EQ(host.ListSelectedRow(), -1);
  Click(viewport, row1);
  Click(viewport, empty);
  EXPECT_EQ(host.ListSelectedRow(), -1);
  Click(viewport, empty);  // nothing selected: nothing to report
  // Five clicks, four reports: the last one finds nothing selected.
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"ListSelected", "ListUnselected", "ListSelected", "ListUnselected"}));
}

TEST_F(HostRouting, LastColumnSizedToItsHeaderTakesTheRestOfTheList) {
  QTreeWidget& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  host.ListInsertColumn(0, "Device");
  host.ListInsertColumn(1, "Product Information");
  host.ListInsertColumn(2, "ID Number");
  const int first = host.ListSizeColumnToHeader(0);
  EXPECT_GT(first, list.fontMetrics().horizontalAdvance(QStringLiteral("Device")));
  const int second = host.ListSizeColumnToHeader(1);
  host.ListSetColumnWidth(1, second * 4);
  const int last = host.ListSizeColumnToHeader(2);
  // The last column depends on the widths set before it, so it is sized last. With 600 pixels
  // inside the frame, a first column of 60 and a second of 4 * 90 = 360 would leave it 180.
  EXPECT_EQ(first + second * 4 + last, list.width() - 2 * list.frameWidth());
  EXPECT_EQ(list.columnWidth(2), last);
}

TEST_F(HostRouting, TheAboutEntryIsOfferedInTheContextMenuAndOnF1) {
  const std::string entry = "Inf&o VESK 710 M online Firmware-Update...";
  host.AppendSystemMenuItem(ctl::kCmdAbout, entry);
  host.Window().show();
  host.Window().activateWindow();
  ui_test::ProcessEventsFor(20);

  QString shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      shown = menu->actions().value(0)->text();
      menu->actions().value(0)->trigger();
      menu->close();
    }
  });
  poll.start(10);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                              host.Window().mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&host.Window(), &menuEvent);
  EXPECT_EQ(shown.toStdString(), entry);
  // The number is the command id under which the entry was appended, kCmdAbout.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SysCommand 16"});

  Key(*host.Window().Control(ctl::kDeviceList), Qt::Key_F1);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SysCommand 16"});
  host.Window().hide();
}

TEST_F(HostRouting, ARowWithAnEntryOffersItAboveTheWindowMenu) {
  ShowTwoTerminals(0, {{ctl::kCmdAbout, "About"}});
  auto& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  std::vector<std::string> shown;
  WatchMenus(shown, true);
  auto openMenuOn = [&](int row) {
    shown.clear();
    const QPoint at = list.visualItemRect(list.topLevelItem(row)).center();
    const QPoint global = list.viewport()->mapToGlobal(at);
    // The event goes to the window, not to the list, so the window itself has to find the row from
    // the position.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, host.Window().mapFromGlobal(global), global);
    QApplication::sendEvent(&host.Window(), &menuEvent);
  };
  openMenuOn(0);
  EXPECT_EQ(shown, (std::vector<std::string>{"Return terminal 0071000123", "About"}));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"RowMenu 0"});
  openMenuOn(1);
  EXPECT_EQ(shown, std::vector<std::string>{"About"});
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SysCommand 16"});
  host.Window().hide();
}

// The menu opens from the keyboard too, on the current row when the list has the focus: the
// Menu key and Shift+F10 as keys, and the platform's own request from the keyboard.
TEST_F(HostRouting, TheContextMenuOpensFromTheKeyboard) {
  // Row 1 has the entry of its own here, so the case with current row 0 expects the window's
  // entries alone.
  ShowTwoTerminals(1, {{ctl::kCmdAbout, "About"}, {ctl::kCmdAbout + 16, "History…"}});
  auto& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  std::vector<std::string> shown;
  WatchMenus(shown, false);
  const std::vector<std::string> windowMenu{"About", "History…"};
  const std::vector<std::string> rowAndWindowMenu{"Return terminal 0071000123", "About", "History…"};
  struct Case {
    const char* how;
    int focus;
    int currentRow;
    std::function<void(QWidget&)> ask;
    std::vector<std::string> expected;
  };
  auto key = [](int code, Qt::KeyboardModifiers modifiers) {
    return [code, modifiers](QWidget& target) {
      QKeyEvent press(QEvent::KeyPress, code, modifiers);
      QApplication::sendEvent(&target, &press);
    };
  };
  // The position is the middle of the widget, not of a row; the expected entries still follow the
  // current row.
  auto platform = [](QWidget& target) {
    const QPoint at = target.rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target.mapToGlobal(at));
    QApplication::sendEvent(&target, &request);
  };
  // The first two cases keep row 1 current but put the focus on Cancel: without the focus on the
  // list, the row's entry is not offered.
  const Case cases[] = {
      {"Menu key", ctl::kCancel, 1, key(Qt::Key_Menu, Qt::NoModifier), windowMenu},
      {"Shift+F10", ctl::kCancel, 1, key(Qt::Key_F10, Qt::ShiftModifier), windowMenu},
      {"Menu key on the list", ctl::kDeviceList, 1, key(Qt::Key_Menu, Qt::NoModifier), rowAndWindowMenu},
      {"Shift+F10 on the list", ctl::kDeviceList, 1, key(Qt::Key_F10, Qt::ShiftModifier), rowAndWindowMenu},
      {"Shift+F10 on another row", ctl::kDeviceList, 0, key(Qt::Key_F10, Qt::ShiftModifier), windowMenu},
      {"platform request on the list", ctl::kDeviceList, 1, platform, rowAndWindowMenu},
  };
  for (const Case& c : cases) {
    shown.clear();
    list.setCurrentItem(list.topLevelItem(c.currentRow));
    host.Enable(c.focus, true);
    host.SetFocus(c.focus);
    QWidget* focused = host.Window().Control(c.focus);
    c.ask(*focused);
    EXPECT_EQ(shown, c.expected) << c.how;
  }
  shown.clear();
  Key(*host.Window().Control(ctl::kCancel), Qt::Key_F10);
  EXPECT_TRUE(shown.empty()) << "F10 alone is no menu key";
  host.Window().hide();
}

// An empty terminal list says so in itself, with the wizard's text; rows replace the line.
TEST_F(HostRouting, AnEmptyListShowsTheWizardsLineInItself) {
  for (int column = 0; column < 3; ++column) host.ListInsertColumn(column, "c");
  host.Window().show();
  auto& list = *host.Window().ControlAs<QTreeWidget>(ctl::kDeviceList);
  // Each call paints the viewport anew, without the header, and counts the pixels that differ from
  // the background.
  auto inked = [&list] {  // pixels that are not the list's background
    const QImage image = list.viewport()->grab().toImage();
    const QRgb paper = list.palette().color(QPalette::Base).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != paper;
    return count;
  };
  EXPECT_EQ(inked(), 0) << "no text from the wizard: nothing shown";
  // Only the handler's answer changes, with no call to the host, and the next painting must
  // already show it.
  handlers.emptyListText = "No terminal found. Check that the terminal is connected by USB.";
  EXPECT_GT(inked(), 50);
  const int withLine = inked();
  host.ListInsertRow(0, {"1", "VESK", "0071000456"});
  EXPECT_EQ(host.ListRowCount(), 1) << "the line is no row";
  EXPECT_LT(inked(), withLine / 2) << "a short row, not the line";
  host.Window().hide();
}

TEST_F(HostRouting, StatesAndTextsReadBackAsSet) {
  host.Show(ctl::kHint, true);
  host.Enable(ctl::kNext, true);
  // Qt's own isVisible() is false for any child of a hidden window, so the host has to answer for
  // the control alone.
  EXPECT_TRUE(host.IsVisible(ctl::kHint)) << "while the window itself is still hidden";
  EXPECT_TRUE(host.IsEnabled(ctl::kNext));
  host.SetText(ctl::kPageFrame, "Please select a device:");
  host.SetText(ctl::kRowLabels, "A && B\nC");
  host.SetText(ctl::kNext, "&Next >");
  EXPECT_EQ(host.GetText(ctl::kPageFrame), "Please select a device:");
  EXPECT_EQ(host.GetText(ctl::kRowLabels), "A && B\nC");
  // The label shows one ampersand for the doubled one, while GetText gives back the text as it was
  // set.
  EXPECT_EQ(host.Window().ControlAs<QLabel>(ctl::kRowLabels)->text(), QStringLiteral("A & B\nC"));
  EXPECT_EQ(host.GetText(ctl::kNext), "&Next >");
  EXPECT_EQ(host.GetText(4711), "");
  host.SetFont(ctl::kNoticeText, "Arial", 12, 400);
  EXPECT_EQ(host.Window().Control(ctl::kNoticeText)->font().pixelSize(), 12);
  // The host puts Liberation Sans in place of Arial, and the size counts in pixels, not points.
  EXPECT_EQ(host.Window().Control(ctl::kNoticeText)->font().family(), QStringLiteral("Liberation Sans"));
}

}  // namespace
