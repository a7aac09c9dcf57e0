#include "ui/TerminalListView.h"

#include <QPainter>

void TerminalListView::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0 || !emptyText) return;
  const QString text = emptyText();
  if (text.isEmpty()) return;
  QPainter painter(viewport());
  // Full contrast: it is the only thing the page has to say while no terminal is there.
  painter.setPen(palette().color(QPalette::Text));
  const int margin = fontMetrics().averageCharWidth();
  painter.drawText(viewport()->rect().adjusted(margin, margin / 2, -margin, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}
