#pragma once
// The terminal list: a tree widget in list form that, while it has no row, shows a line of
// its own saying so and what to check, so an empty list never looks like a fault of the
// window. The line is not a row: the wizard's list of terminals stays empty.
#include <QString>
#include <QTreeWidget>
#include <functional>

class TerminalListView : public QTreeWidget {
  Q_OBJECT

 public:
  using QTreeWidget::QTreeWidget;

  // Asked at each paint of an empty list; an empty text shows nothing.
  std::function<QString()> emptyText;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
