/*
 * Reads the pointer image the X server currently shows, over a connection opened just for the
 * call, and hands it back with its top-left corner in screen coordinates. On failure only the
 * error text is set and the output stays untouched.
 */
#include "PointerPicture.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <memory>

bool GrabPointerPicture(PointerPicture* out, std::string* error) {
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    *error = "no X display";
    return false;
  }
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display.get(), &eventBase, &errorBase)) {
    *error = "the X server has no XFixes extension";
    return false;
  }
  const std::unique_ptr<XFixesCursorImage, int (*)(void*)> cursor(XFixesGetCursorImage(display.get()), XFree);
  if (!cursor) {
    *error = "the X server gave no pointer image";
    return false;
  }
  // One premultiplied ARGB pixel in each (long) element.
  QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cursor->height; ++y)
    for (int x = 0; x < cursor->width; ++x)
      image.setPixel(x, y, static_cast<uint32_t>(cursor->pixels[y * cursor->width + x]));
  out->image = image;
  // The server reports the hotspot's position: at 200, 100 with a hotspot of 3, 2 the image starts
  // at 197, 98.
  out->topLeft = QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot);
  return true;
}
