#pragma once
// Pieces shared by the screenshot programs: pictures of windows with a drawn title bar (no
// window manager runs under Xvfb), a package the simulated 710 terminal accepts, and the
// command line.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

// The client area under a title bar with icon and caption.
QImage Framed(QWidget& window);
bool SaveImage(const QImage& image, const QString& path);
bool Save(QWidget& window, const QString& path);
// A box centred over the window, as it shows on a desktop; `boxClient`, when given, receives
// where the top left corner of the box's client area is in the picture.
QImage Over(QWidget& window, QWidget& box, QPoint* boxClient = nullptr);
bool SaveOver(QWidget& window, QWidget& box, const QString& path);

// A signed package the simulated 710 terminal (firmware 4.7.0, device number 12345) accepts:
// one versioned part with firmware 4.7.1 and loader 1.3.0 (for loader 1.2.0), or with
// `parts` 3 a pretreatment, a bootloader and a firmware part of that kind, all three installed
// whatever the terminal's loader. The key set is made afresh and configured as the program's
// package keys.
bool WriteInstallPackage(const std::string& path, std::string* error, int parts = 1);

QString Option(const QStringList& args, const QString& name);
