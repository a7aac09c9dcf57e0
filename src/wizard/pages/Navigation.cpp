// The buttons and lists of the pages: Next, Back, Search, the backup box and the two lists.
#include <sys/stat.h>

#include <cstdio>

#include "device/BackupFile.h"
#include "device/DeviceLibrary.h"
#include "package/PackageLoader.h"
#include "texts/HostTexts.h"
#include "texts/PackageRefusal.h"
// Part header reader (package/).
uint32_t ReadDownloadVersions(const PpuEntry* entry, uint16_t* fw, uint16_t* loader);
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

std::string Format(const char* format, int a, int b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

bool BackupFileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The same file as one of the attempt's backups (by name, or by identity when it exists).
bool IsBackupOfThisAttempt(const InstallAttempt& attempt, const std::string& path) {
  struct stat chosen {};
  const bool exists = ::stat(path.c_str(), &chosen) == 0;
  for (const std::string& backup : attempt.Backups()) {
    if (backup == path) return true;
    struct stat earlier {};
    if (exists && ::stat(backup.c_str(), &earlier) == 0 && earlier.st_dev == chosen.st_dev &&
        earlier.st_ino == chosen.st_ino)
      return true;
  }
  return false;
}

std::string BcdVersion(const char* format, uint16_t word) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, static_cast<unsigned>(word >> 8),
                static_cast<unsigned>(word & 0xFF));
  return buf;
}

}  // namespace

void ZOZIUpgradeDlg::OnNext() {
  m_host.SetFocus(ctl::kCancel);
  m_host.Enable(ctl::kNext, false);
  switch (m_step) {
    case 0:
      if (RefuseBusyTerminal(true)) {
        m_host.Enable(ctl::kNext, true);
        break;
      }
      m_step = 1;
      ShowStep(1);
      break;
    case 1: AcceptPackage(); break;
    case 2:
      if (BackupPageAccepted()) {
        m_step = 3;
        ShowStep(3);
      } else {
        ShowStep(2);
      }
      break;
    case 3:
      m_step = 4;
      ShowStep(4);
      break;
    case 5:
      ShowStep(5);
      m_step = 4;
      ShowStep(4);
      if (m_threePart != 1 && m_fileFwVersion != 0xFFFF) {
        m_host.SetText(ctl::kPartCounter, Format("(%d/%d)", m_iniFileCount + m_partCount - m_partsLeft + 1,
                                                 m_iniFileCount + m_partCount));
        m_host.SetText(ctl::kRowFileName, PathNamePart(m_packagePath));
        std::string text;
        if (m_fileFwVersion != 0) {
          text = BcdVersion("V%x.%.2x ", m_fileFwVersion);
          if (m_fileLoaderVersion != 0) text += BcdVersion("+ Loader V%x.%.2x ", m_fileLoaderVersion);
          m_loaderOnly = 0;
        } else {
          text = BcdVersion("Loader V%x.%.2x ", m_fileLoaderVersion);
          m_loaderOnly = 1;
        }
        m_host.SetText(ctl::kRowFileVersion, text);
      }
      break;
    default:
      ++m_step;
      ShowStep(m_step);
      break;
  }
}

// Next on the package page: load, check against the terminal, and move on.
void ZOZIUpgradeDlg::AcceptPackage() {
  const int selected = m_host.ComboSelected(ctl::kPackageCombo);
  if (selected >= 0) {
    m_packagePath = m_host.ComboItem(ctl::kPackageCombo, selected);
    m_host.SetText(ctl::kRowFileName, PathNamePart(m_packagePath));
  }
  if (m_packagePath.empty()) {
    m_host.MessageBox(LoadString(160), "VESK 710 M online Firmware-Update", MsgButtons::Ok, MsgIcon::Error);
    ShowStep(1);
    return;
  }
  m_package.reset();
  m_installEntry = nullptr;
  m_package = std::make_unique<PpuPackage>();
  m_refusalFacts.reset();
  m_loadRefusal.reset();
  OpenAttempt();
  const PpuLoadStatus status = LoadPpuPackageDetailed(m_packagePath, m_package.get());
  m_attempt.SetPackageDigest(m_package->sha256);
  if (status != PpuLoadStatus::Accepted) {
    m_loadRefusal = status;
    m_attempt.End(AttemptOutcome::Refused, {}, PpuLoadStatusText(status));
    ShowStringMessage(160, MsgButtons::Ok,
                      texts::PackageRefusalDetails(status, PathNamePart(m_packagePath), WindowLanguage()));
    ShowStep(1);
    return;
  }
  if (CheckTerminalType() != 0) {
    m_refusalFacts = StartRefusalOf(PartCheck::TerminalType);
    m_attempt.End(AttemptOutcome::Refused, {}, ModelRefusalText(*m_refusalFacts, texts::Language::English));
    ShowProductMismatchNotice();
    ShowStep(1);
    return;
  }
  m_partCount = 0;
  m_partsLeft = 0;
  m_package->cursor = m_package->entries.get();
  if (m_package->cursor == nullptr) {
    // Nothing to install: say so and let the user choose another file.
    m_attempt.End(AttemptOutcome::Refused, {}, "the package holds no part to install");
    ShowStringMessage(160, MsgButtons::Ok,
                      texts::PackageCheckDetails(texts::PackageCheck::NoParts, WindowLanguage()));
    ShowStep(1);
    return;
  }
  m_installEntry = m_package->cursor->entry.get();
  m_partCount = CountNodes(m_package->cursor);
  if (!CheckFirstEntryVersions()) {
    ShowStringMessage(160, MsgButtons::OkCancel,
                      texts::PackageCheckDetails(texts::PackageCheck::FirstPartUnreadable, WindowLanguage()));
    m_installEntry = nullptr;
  }
  m_host.SetText(ctl::kPartCounter, Format("(1/%d)", m_iniFileCount + m_partCount));
  m_attempt.SetPartCount(1, m_iniFileCount + m_partCount);
  m_step = 2;
  ShowStep(2);
}

bool ZOZIUpgradeDlg::CheckFirstEntryVersions() {
  const PpuEntry& entry = *m_installEntry;
  if (m_threePart == 1) {
    if (entry.length() < 4) return false;
    if (((entry.HeaderWord() >> 16) & 0xFF) != 1) return true;
    std::string fwText, loaderText;
    uint32_t fwValue = 0, loaderValue = 0;
    return BuildInfoText(entry, &fwText, &fwValue, &loaderText, &loaderValue, &m_fileDeviceNumber,
                         &m_fileTargetList) == 0;
  }
  return ReadDownloadVersions(&entry, &m_fileFwVersion, &m_fileLoaderVersion) == 0;
}

// Next on the backup page: the chosen file must be one a backup can go to, must not hold a
// backup this attempt took before an earlier part, and replaces an existing file only after
// the user said yes. A refusal leaves the attempt as it is: the user is still on the page
// and may choose another file; the reason is kept for a run that ends here.
bool ZOZIUpgradeDlg::BackupPageAccepted() {
  m_backupRefusal.clear();
  if (!m_host.IsChecked(ctl::kBackupCheck)) return true;
  const texts::Language language = texts::LanguageFromOffset(m_langOffset);
  auto refuse = [&](const std::string& reason) {
    m_backupRefusal = reason;
    return false;
  };
  if (m_backupPath.empty()) {
    ShowStringMessage(161);
    return refuse("no backup file was chosen");
  }
  if (const std::string problem = BackupPathProblem(m_backupPath); !problem.empty()) {
    // A folder, or a place where no file can be made, is refused before the terminal
    // is touched rather than after the whole upload; the message names the path.
    m_host.MessageBox(LoadString(161) + "\n\n" + m_backupPath, m_host.AppTitle(), MsgButtons::Ok,
                      MsgIcon::Error);
    return refuse("backup file " + m_backupPath + ": " + problem);
  }
  // An attempt that has ended is followed by a new one at the next start.
  const bool firstBackup = !m_attempt.Started() || m_attempt.Ended();
  if (!firstBackup && IsBackupOfThisAttempt(m_attempt, m_backupPath)) {
    m_host.MessageBox(texts::HostTextFor(texts::HostText::BackupUsedByThisAttempt, language, m_backupPath),
                      m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
    return refuse("backup file " + m_backupPath + " holds the backup of an earlier part");
  }
  if (firstBackup && BackupFileExists(m_backupPath)) {
    const MsgAnswer answer =
        m_host.MessageBox(texts::HostTextFor(texts::HostText::BackupReplaceQuestion, language, m_backupPath),
                          m_host.AppTitle(), MsgButtons::OkCancelSafe, MsgIcon::Question);
    if (answer != MsgAnswer::Ok) return false;  // the user chooses another file
    m_library.AllowBackupReplacing(m_backupPath);
  }
  return true;
}

void ZOZIUpgradeDlg::OnBack() {
  --m_step;
  ShowStep(m_step);
}

void ZOZIUpgradeDlg::OnSearch() {
  if (m_step == 1) {
    FileDialogRequest request;
    request.defaultExtension = "ppu";
    request.initialName = "*.ppu";
    request.filter = "PPU Files (*.ppu) |*.ppu|All Files (*.*) |*.*||";
    request.fileMustExist = true;
    const std::optional<std::string> path = m_host.FileDialog(request);
    if (!path || path->empty()) return;
    m_fileFwVersion = 0;
    m_host.ComboAdd(ctl::kPackageCombo, *path);
    m_host.ComboSelect(ctl::kPackageCombo, m_host.ComboCount(ctl::kPackageCombo) - 1);
    m_packagePath = *path;
    m_host.SetText(ctl::kRowFileName, PathNamePart(*path));
  } else if (m_step == 2) {
    FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "bak";
    request.initialName = "*.bak";
    request.filter = "PPU Backup Files (*.bak) |*.bak|All Files (*.*) |*.*||";
    const std::optional<std::string> path = m_host.FileDialog(request);
    if (!path || path->empty()) return;
    m_host.ComboAdd(ctl::kBackupCombo, *path);
    const int count = m_host.ComboCount(ctl::kBackupCombo);
    if (count > 0) {
      m_host.ComboSelect(ctl::kBackupCombo, count - 1);
      m_backupPath = *path;
    }
  }
}

void ZOZIUpgradeDlg::OnBackupCheck() {
  if (m_host.IsChecked(ctl::kBackupCheck)) {
    m_host.Show(ctl::kBackupCombo, true);
    m_host.Show(ctl::kSearch, true);
    const int selected = m_host.ComboSelected(ctl::kBackupCombo);
    if (selected >= 0) {
      m_host.ComboSelect(ctl::kBackupCombo, selected);
      m_backupPath = m_host.ComboItem(ctl::kBackupCombo, selected);
    }
  } else {
    m_host.Show(ctl::kBackupCombo, false);
    m_host.Show(ctl::kSearch, false);
    m_backupPath.clear();
  }
}

void ZOZIUpgradeDlg::OnPackageSelChange() {
  const int selected = m_host.ComboSelected(ctl::kPackageCombo);
  if (selected < 0) return;
  m_packagePath = m_host.ComboItem(ctl::kPackageCombo, selected);
  m_host.SetText(ctl::kRowFileName, PathNamePart(m_packagePath));
}

void ZOZIUpgradeDlg::OnBackupSelChange() {
  const int selected = m_host.ComboSelected(ctl::kBackupCombo);
  if (selected >= 0) m_backupPath = m_host.ComboItem(ctl::kBackupCombo, selected);
}

void ZOZIUpgradeDlg::ShowEndButtons(int failed) {
  RecordAttemptEnd(failed);
  std::string hint;
  if (failed != 0 || (m_partsLeft > 0 && m_stopAfterPart)) {
    hint = LoadString(192);
    m_host.Enable(ctl::kFinish, false);
    m_host.Show(ctl::kFinish, false);
    m_host.Enable(ctl::kCancel, true);
    m_host.Show(ctl::kCancel, true);
    m_host.SetFocus(ctl::kCancel);
  } else if (m_partsLeft > 0) {
    OnNext();
    return;
  } else {
    hint = LoadString(99);
    m_host.Enable(ctl::kFinish, true);
    m_host.Show(ctl::kFinish, true);
    m_host.SetFocus(ctl::kFinish);
    m_host.Show(ctl::kCancel, false);
  }
  m_host.SetText(ctl::kHint, hint);
  m_host.Show(ctl::kHint, true);
  if (m_closeAfterPart) CloseAtSafePoint(failed);
}
