#pragma once
// The program's own pictures, compiled in: icon 900, banner 216, About picture 217.
#include <QIcon>
#include <QPixmap>

QPixmap ArtworkBitmap(int bitmapId);  // null for an unknown id
// A picture control shows its bitmap in its own size; only a font smaller than the
// layout's makes the control too small, and then the bitmap is scaled down to fit.
QPixmap ArtworkBitmapFor(int bitmapId, const QSize& control);
QIcon ArtworkIcon(int iconId);
