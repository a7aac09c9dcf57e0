#include "ui/Artwork.h"

#include <QString>

#include "wizard/ControlIds.h"

// The resources live in a static library: register them explicitly, or the linker drops
// them. Outside any namespace, as the registration function is declared at global scope.
static void EnsureResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(zozi_ui);
    return true;
  }();
  (void)loaded;
}

QPixmap ArtworkBitmap(int bitmapId) {
  EnsureResources();
  switch (bitmapId) {
    case ctl::kBitmapBanner: return QPixmap(QStringLiteral(":/zozi/banner-216.png"));
    case ctl::kBitmapAbout: return QPixmap(QStringLiteral(":/zozi/about-217.png"));
    default: return QPixmap();
  }
}

QPixmap ArtworkBitmapFor(int bitmapId, const QSize& control) {
  const QPixmap pixmap = ArtworkBitmap(bitmapId);
  if (pixmap.width() <= control.width() && pixmap.height() <= control.height()) return pixmap;
  return pixmap.scaled(control, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon ArtworkIcon(int iconId) {
  EnsureResources();
  QIcon icon;
  if (iconId != ctl::kIconApp) return icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/zozi/icon-900-%1.png").arg(size), QSize(size, size));
  return icon;
}
