#include "ui/TerminalListView.h"

#include <QPainter>

void TerminalListView::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0 || !emptyText) return;
  const QString text = emptyText();
  if (text.isEmpty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  const int margin = fontMetrics().averageCharWidth();
  painter.drawText(viewport()->rect().adjusted(margin, margin / 2, -margin, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}
