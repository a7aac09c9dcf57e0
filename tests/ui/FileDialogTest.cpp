// File dialogs as the wizard asks for them: filters in the layouts' form, the default
// extension, the current directory as the start and left unchanged afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <filesystem>
#include <fstream>

#include "support/FakeDeviceLibrary.h"
#include "ui/FileFilter.h"
#include "ui/QtDialogHost.h"
#include "ui/UiTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A layout filter is a row of name and pattern pairs separated by "|" and closed by "||". The
// pattern goes in parentheses behind the name, with "; " turned into a space and "*.*" into "*",
// which in Qt also matches names without a dot. A missing name is replaced by the pattern, and a
// pair without a pattern is dropped.
TEST(FileFilter, LayoutFiltersBecomeQtFilters) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"PPU Files (*.ppu) |*.ppu|All Files (*.*) |*.*||",
       {"PPU Files (*.ppu) (*.ppu)", "All Files (*.*) (*)"}},
      {"PPU Backup Files (*.bak) |*.bak|All Files (*.*) |*.*||",
       {"PPU Backup Files (*.bak) (*.bak)", "All Files (*.*) (*)"}},
      {"Old and new|*.bak; *.old||", {"Old and new (*.bak *.old)"}},
      {"|*.txt||", {"*.txt (*.txt)"}},
      {"No pattern||Text|*.txt||", {"Text (*.txt)"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

// Either wildcard character, * or ?, is enough.
TEST(FileFilter, OnlyAWildcardNameNamesNoFile) {
  EXPECT_TRUE(IsWildcardName("*.ppu"));
  EXPECT_TRUE(IsWildcardName("backup?.bak"));
  EXPECT_FALSE(IsWildcardName("backup.bak"));
}

}  // namespace

TEST(FileDialog, OpenStartsInTheCurrentDirectoryAndReturnsTheChosenFile) {
  const fs::path before = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("zozi-ui-files-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "a.ppu") << "x";
  fs::current_path(dir);

  testing_support::FakeDeviceLibrary library;
  QtDialogHost host(library);
  FileDialogRequest open{false, "ppu", "*.ppu", "PPU Files (*.ppu) |*.ppu|All Files (*.*) |*.*||",
                         true,  true};
  QStringList filters;
  QString start, suffix;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  ui_test::ModalAnswerer answerer({[&](QWidget& w) {
                                     auto& dialog = static_cast<QFileDialog&>(w);
                                     filters = dialog.nameFilters();
                                     start = dialog.directory().absolutePath();
                                     suffix = dialog.defaultSuffix();
                                     mode = dialog.fileMode();
                                     dialog.setDirectory(QString::fromStdString((dir / "sub").string()));
                                     // A shown dialog leaves the name field alone while it has the focus,
                                     // as it has on a platform without a window manager: pick as a user
                                     // would.
                                     if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
                                     dialog.selectFile(QString::fromStdString((dir / "a.ppu").string()));
                                     static_cast<QDialog&>(dialog).accept();  // as the Open button
                                   },
                                   [](QWidget& w) { static_cast<QDialog&>(w).reject(); }});
  const std::optional<std::string> chosen = host.FileDialog(open);
  EXPECT_EQ(chosen, (dir / "a.ppu").string());
  EXPECT_EQ(filters, QtNameFilters(open.filter));
  EXPECT_EQ(start.toStdString(), dir.string());
  EXPECT_EQ(suffix, QStringLiteral("ppu"));
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_EQ(fs::current_path(), dir) << "the dialog leaves the current directory alone";

  FileDialogRequest save{true, "bak", "*.bak", "PPU Backup Files (*.bak) |*.bak|All Files (*.*) |*.*||"};
  EXPECT_EQ(host.FileDialog(save), std::nullopt) << "cancelled";

  fs::current_path(before);
  fs::remove_all(dir);
}
