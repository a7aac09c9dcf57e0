/*
 * Turns layout places, given in dialog units, into pixels: DialogFont yields the font, BaseUnitsOf
 * measures it, and MapDialogRect scales a rectangle by the result through ScaleUnit.
 */
#include "ui/DialogUnits.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

QString SubstituteFace(const std::string& face) {
  if (face == "MS Sans Serif" || face == "MS Shell Dlg" || face == "Arial")
    return QStringLiteral("Liberation Sans");
  return QString::fromStdString(face);
}

QFont LayoutFont(const std::string& face, int pixelHeight, int weight) {
  QFont font(SubstituteFace(face));
  font.setPixelSize(pixelHeight);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont DialogFont() {
  int dpi = 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    dpi = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
  // Points to pixels: at 96 dpi, 8 * 96 / 72 = 10.67 gives 11.
  return LayoutFont("MS Sans Serif", ScaleUnit(8, dpi, 72));
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetricsF metrics(font);
  const double letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Average of the 52 letters, rounded to a whole pixel as the layouts expect; the height
  // with ascent and descent each rounded up, as the layouts' platform measures a font.
  const int average = (static_cast<int>(std::lround(letters)) / 26 + 1) / 2;
  return {average, static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()))};
}

int ScaleUnit(int value, int base, int divisor) {
  // Widened so that the product cannot overflow an int. Halves go away from zero on both sides:
  // 4.5 gives 5 and -4.5 gives -5.
  const long long product = static_cast<long long>(value) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  // With base units 6 and 13, a size of 191 by 95 becomes 287 by 154 pixels.
  return QRect(ScaleUnit(x, units.x, 4), ScaleUnit(y, units.y, 8), ScaleUnit(width, units.x, 4),
               ScaleUnit(height, units.y, 8));
}
