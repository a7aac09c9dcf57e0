// The page machine: which controls a page shows and what entering it does.
#include <filesystem>

#include "device/DeviceLibrary.h"
#include "device/TerminalAbilities.h"
#include "wizard/BackupNames.h"
#include "wizard/ControlIds.h"
#include "wizard/PackageListing.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// The heading of the installation page, German in every language.
constexpr const char* kInstallHeading =
    "Die Aktualisierung der Geräte-Konfigurationsdaten hat begonnen - Beachten Sie die Hinweise auf dem "
    "Gerätedisplay!";

}  // namespace

void ZOZIUpgradeDlg::ShowStep(int page) {
  switch (page) {
    case 0: ShowTerminalPage(); break;
    case 1: ShowPackagePage(); break;
    case 2: ShowBackupPage(); break;
    case 3: ShowInstallPage(); break;
    case 4:
      m_host.SetText(ctl::kPageFrame, "");
      m_host.Show(ctl::kDeviceList, false);
      m_host.Show(ctl::kBackupCombo, false);
      m_host.Show(ctl::kBackupCheck, false);
      m_host.Enable(ctl::kNext, true);
      m_step = 1;
      ShowBackupPage();
      // A further part waiting on the backup page: Next must start that part, not load the
      // package again as it would from the package page.
      if (m_dfuAttributes != 0) {
        m_step = 2;
        ShowWaitingPart();
      }
      break;
    case 5: ShowBetweenPartsPage(); break;
    default: break;
  }
}

void ZOZIUpgradeDlg::ShowTerminalPage() {
  m_host.SetText(ctl::kPageFrame, LoadString(170));
  m_host.Show(ctl::kPackageCombo, false);
  m_host.Show(ctl::kSearch, false);
  m_host.Show(ctl::kDeviceList, true);
  const int row = m_host.ListSelectedRow();
  if (row < 0) {
    m_selectedRow = 0;
    m_deviceId.fill('\0');
    m_host.Enable(ctl::kNext, false);
    m_host.Show(ctl::kHint, false);
    return;
  }
  m_selectedRow = row + 1;
  SetDeviceId(m_deviceId, m_host.ListCell(row, 2));
  m_host.Enable(ctl::kNext, true);
  m_host.Show(ctl::kHint, true);
}

void ZOZIUpgradeDlg::ShowPackagePage() {
  m_host.SetText(ctl::kPageFrame, LoadString(171));
  m_host.Show(ctl::kDeviceList, false);
  m_host.Show(ctl::kBackupCombo, false);
  m_host.Show(ctl::kBackupCheck, false);
  m_host.ComboReset(ctl::kPackageCombo);
  const std::vector<std::string> listing = ListPackageFiles(std::filesystem::current_path().string());
  for (const std::string& name : listing) m_host.ComboAdd(ctl::kPackageCombo, name);
  if (!listing.empty()) {
    int preselect = static_cast<int>(listing.size()) - 1;
    for (size_t i = 0; i < listing.size() && !m_iniPreselect.empty(); ++i)
      if (listing[i] == m_iniPreselect) preselect = static_cast<int>(i);
    m_host.ComboSelect(ctl::kPackageCombo, preselect);
  }
  m_host.Show(ctl::kPackageCombo, true);
  m_host.Show(ctl::kSearch, true);
  m_host.Enable(ctl::kNext, true);
  if (m_threePart != 1) RefreshDeviceModel();
}

void ZOZIUpgradeDlg::ShowBackupPage() {
  uint32_t attributes = 0;
  BeginWait();
  m_library.GetDFUAttributes(m_deviceId.data(), kDeviceIdLength, &attributes);
  EndWait();
  m_dfuAttributes = attributes & kDfuCanUpload;
  m_host.Show(ctl::kPackageCombo, false);
  if (m_dfuAttributes != 0) {
    m_host.SetText(ctl::kPageFrame, LoadString(173));
    m_host.Show(ctl::kSearch, false);
    m_host.Show(ctl::kBackupCheck, true);
    const bool checked = m_host.IsChecked(ctl::kBackupCheck);
    m_host.Show(ctl::kBackupCombo, checked);
    m_host.Show(ctl::kSearch, checked);
    if (!checked) m_backupPath.clear();
    m_host.Enable(ctl::kNext, true);
    return;
  }
  m_backupPath.clear();
  m_host.Enable(ctl::kNext, true);
  if (m_backupRequired && !m_attempt.Started()) return;  // no backup, so nothing is started
  ShowInstallPage();
}

void ZOZIUpgradeDlg::ShowInstallPage() {
  m_host.SetText(ctl::kPageFrame, kInstallHeading);
  m_host.Show(ctl::kSearch, false);
  if (m_dfuAttributes != 0) {
    m_host.Show(ctl::kBackupCheck, false);
    m_host.Show(ctl::kBackupCombo, false);
  }
  m_installPhase = 0;
  if (m_package == nullptr || m_package->cursor == nullptr) return;
  PpuEntry* entry = m_package->cursor->entry.get();
  m_packagePath = entry->Name();
  m_host.SetText(ctl::kRowFileName, m_packagePath);
  // Each part must name its own cross-certificate list: the header readers leave the flag
  // untouched where a part's header cannot say (no descriptor, too short, unknown kind), and
  // the checks of the previous part read the package's firmware file.
  m_crossCertFile = 0;
  const uint32_t word = entry->HeaderWord();
  if (((word >> 16) & 0xFF) == 1) {
    m_fileHeaderRead = 1;
    std::string fwText, loaderText;
    uint32_t fwValue = 0, loaderValue = 0;
    BuildInfoText(*entry, &fwText, &fwValue, &loaderText, &loaderValue, &m_fileDeviceNumber,
                  &m_fileTargetList);
    if (fwValue != 0) {
      m_fileFwVersion3 = fwValue;
      m_fileFwVersionText = fwText;
      m_loaderOnly = 0;
    }
    if (loaderValue != 0) {
      m_fileLoaderVersion3 = loaderValue;
      m_fileLoaderVersionText = loaderText;
      if (fwValue == 0) m_loaderOnly = 1;
    }
    m_host.SetText(ctl::kRowFileVersion, m_infoText);
  } else {
    ShowEntryVersion(*entry);
  }
  InstallEntry(entry);
}

// The backup page of a further part names the part to come in row 4 before it starts, and
// offers a backup file of its own: the file written before the first part holds the
// terminal's original state and must not be overwritten by a later part's upload.
void ZOZIUpgradeDlg::ShowWaitingPart() {
  if (m_package != nullptr && m_package->cursor != nullptr && m_package->cursor->entry) {
    m_packagePath = m_package->cursor->entry->Name();
    m_host.SetText(ctl::kRowFileName, PathNamePart(m_packagePath));
  }
  if (!m_host.IsChecked(ctl::kBackupCheck) || m_backupPath.empty()) return;
  // A file the user chose (rather than one named here) is the one further names derive from.
  if (m_backupPath != m_backupDerived) m_backupChosen = m_backupPath;
  m_backupPath = FurtherBackupName(m_backupChosen);
  m_backupDerived = m_backupPath;
  // No free name: Next asks for a file (string 161) rather than overwrite one.
  if (m_backupPath.empty()) return;
  m_host.ComboAdd(ctl::kBackupCombo, m_backupPath);
  m_host.ComboSelect(ctl::kBackupCombo, m_host.ComboCount(ctl::kBackupCombo) - 1);
}

void ZOZIUpgradeDlg::ShowBetweenPartsPage() {
  m_host.SetText(ctl::kPageFrame, "");
  m_host.SetText(ctl::kRowFileName, "");
  m_host.SetText(ctl::kNoticeText, "");
  m_host.SetText(ctl::kUploadText, "");
  m_host.Show(ctl::kUploadText, false);
  m_host.SetText(ctl::kDownloadText, "");
  m_host.Show(ctl::kDownloadText, false);
  const std::string after = m_host.GetText(ctl::kRowVersionAfter);
  if (!after.empty()) {
    m_host.SetText(ctl::kRowVersionBefore, after);
    m_host.SetText(ctl::kRowVersionAfter, "");
  }
  m_host.SetText(ctl::kSpinner, "");
  m_host.Show(ctl::kSpinner, false);
  m_host.Show(ctl::kCancel, true);
  m_host.Enable(ctl::kCancel, false);
  m_host.Show(ctl::kNext, true);
  m_host.Show(ctl::kHint, false);
  m_host.Show(ctl::kFinish, false);
  m_host.Enable(ctl::kFinish, false);
  m_host.Show(ctl::kNoticeText, false);
  m_host.ProgressSetPos(0);
  m_host.Show(ctl::kProgress, false);
}
