#pragma once
// The mouse pointer as the X server shows it at the moment, read with the XFixes extension:
// pictures taken from the screen or of a widget never contain it.
#include <QImage>
#include <QPoint>
#include <string>

struct PointerPicture {
  QImage image;    // with its transparency
  QPoint topLeft;  // where the image's top left corner is on the screen
};

bool GrabPointerPicture(PointerPicture* out, std::string* error);
