#pragma once
// Dialog units: the window layouts give every place in units of the dialog font, so that
// the window grows with its font. One horizontal unit is a quarter of the font's average
// letter width, one vertical unit an eighth of its height.
#include <QFont>
#include <QRect>
#include <string>

struct DialogBaseUnits {
  int x = 0;  // average width of the letters A-Z a-z, in pixels
  int y = 0;  // font height, in pixels
};

// The faces the layouts name are not installed on Linux; Liberation Sans has the same widths.
QString SubstituteFace(const std::string& face);

// A font of `pixelHeight` pixels for a face named by a layout.
QFont LayoutFont(const std::string& face, int pixelHeight, int weight = 400);

// The dialog font: "MS Sans Serif" 8 pt at the screen's logical resolution.
QFont DialogFont();

DialogBaseUnits BaseUnitsOf(const QFont& font);

// Rounds like the platform the layouts were made for: (value * base) / divisor, to nearest.
int ScaleUnit(int value, int base, int divisor);
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);
