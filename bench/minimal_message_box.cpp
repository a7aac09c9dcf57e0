// The reference for the window start benchmark: the least a Qt 6 Widgets program does to
// put one box on the screen.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return QMessageBox::information(nullptr, QStringLiteral("Reference"), QStringLiteral("One box.")) ==
                 QMessageBox::Ok
             ? 0
             : 1;
}
