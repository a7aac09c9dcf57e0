// Start-up of the wizard window and the three ways it ends.
#include <filesystem>

#include "device/DeviceNotification.h"
#include "wizard/ConfigFile.h"
#include "wizard/ControlIds.h"
#include "wizard/PackageListing.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// Languages other than German and French get the English caption through the default case.
const char* CaptionFor(texts::Language lang) {
  switch (lang) {
    case texts::Language::German: return "VESK 710 M online Firmware-Update Assistent";
    case texts::Language::French:
      return "Assistant de mise à jour configuration pour lecteurs de carte VESK eHealth";
    default: return "VESK 710 M online Firmware-Update Wizard";
  }
}

}  // namespace

// Puts the members back to their start values, then builds the window in an order that matters:
// language before texts, list columns before rows, notifications before the first device scan, and
// the two notices last.
bool ZOZIUpgradeDlg::OnInitDialog() {
  // Terminal and download members.
  m_deviceWord = 0xFFFF;
  m_productInfo.clear();
  m_fwVersionText.clear();
  m_loaderVersionText.clear();
  m_threePart = m_dfuMode = m_bootloaderListed = 0;
  m_fwVersion3 = m_loaderVersion3 = m_deviceNumber = 0;
  m_fileFwVersion3 = m_fileLoaderVersion3 = m_fileDeviceNumber = 0;
  m_fileTargetList.front() = m_fileTargetList.back() = 0;

  m_bmpHeader = ctl::kBitmapBanner;
  m_fileDescriptor.clear();
  m_crossVersion.clear();
  m_infoText.clear();
  m_crossCertFile = 0;
  m_host.SetImage(ctl::kBanner, m_bmpHeader);
  m_waitCursor = 0;

  const texts::Language lang = texts::LanguageFromId(m_host.SystemLanguageId());
  // Keeps the language as an offset; BackupPageAccepted turns it back into a language with
  // LanguageFromOffset.
  m_langOffset = texts::StringOffset(lang);
  m_host.SetCaption(CaptionFor(lang));
  m_host.AppendSystemMenuItem(ctl::kCmdAbout, "Inf&o VESK 710 M online Firmware-Update...");
  m_host.SetWindowIcon(m_hIcon);

  m_host.SetText(ctl::kPageFrame, LoadString(170));
  m_host.SetText(ctl::kInfoFrame, LoadString(175));
  m_host.SetText(ctl::kBackupCheck, LoadString(176));
  m_host.SetText(ctl::kRowLabels, LoadString(177));
  m_host.SetText(ctl::kSearch, LoadString(178));
  m_host.SetText(ctl::kNext, LoadString(179));
  m_host.SetText(ctl::kHint, LoadString(183));
  m_host.SetText(ctl::kFinish, LoadString(181));
  m_host.SetText(ctl::kCancel, LoadString(182));
  m_host.SetText(ctl::kRowFileName, "");
  m_host.SetText(ctl::kPartCounter, "");

  m_loaderVersionAfter = 0;
  m_fileLoaderVersion = 0;
  m_deviceModel = 0;
  m_bootloaderUpdateNeeded = m_secondVendor = m_installStatus = 0;
  m_downloadComplete = m_resultShown = m_loaderOnly = 0;
  m_fileHeaderRead = 0;
  m_package.reset();
  m_deviceInfo.fill(0);

  m_deviceId.fill('\0');
  // Registered before FillDeviceList, so a terminal plugged in during or after the first scan is
  // still announced.
  m_hNotifyReader = m_host.RegisterDeviceNotification(kGuidSmartCardReader);
  m_hNotifyUsb = m_host.RegisterDeviceNotification(kGuidUsbDevice);

  m_host.ListInsertColumn(0, LoadString(96));
  m_host.ListInsertColumn(1, LoadString(97));
  // ShowTerminalPage reads the device id from this third column, so the column order must not
  // change.
  m_host.ListInsertColumn(2, LoadString(98));
  m_host.ListSizeColumnToHeader(0);
  const int width = m_host.ListSizeColumnToHeader(1);
  // The second column gets four times the width of its header: a header of 50 gives 200.
  m_host.ListSetColumnWidth(1, static_cast<uint16_t>(width * 4));
  m_host.ListSizeColumnToHeader(2);
  m_host.ListSetFullRowSelect();

  FillDeviceList();

  m_host.ComboReset(ctl::kPackageCombo);
  // 0xFFFF stands for no firmware version read yet, and OnNext leaves the part rows alone while it
  // holds. Zero differs: it marks a part with a loader version alone.
  m_fileFwVersion = 0xFFFF;
  m_packagePath.clear();
  m_backupPath.clear();
  m_iniFilesLeft = 0;

  ReadConfigurationFile();

  m_dfuAttributes = 0;
  m_host.SetText(ctl::kNoticeText, "");
  m_host.Show(ctl::kUploadText, false);
  m_host.SetText(ctl::kDownloadText, "");
  m_host.Show(ctl::kDownloadText, false);
  m_host.SetText(ctl::kSpinner, "");
  m_host.Show(ctl::kSpinner, false);
  m_host.ProgressSetRange(0, 100);
  m_host.ProgressSetPos(0);
  m_host.SetFont(ctl::kNoticeText, "Arial", 12, 400);
  m_host.SetFocus(ctl::kDeviceList);

  // Both notices come before the window is shown; declining the welcome ends the run.
  if (!ShowWelcomeNotice() || !ShowPrepareNotice()) AbortWizard();
  // By the Windows dialog convention, false says that the focus was already set here, as SetFocus
  // did above.
  return false;
}

// Takes a package name from the ini file into m_iniPreselect, which ShowPackagePage compares with
// its own listing of the current directory. Without a match there, the page selects the last
// entry.
void ZOZIUpgradeDlg::ReadConfigurationFile() {
  std::string text;
  // A file that cannot be read ends the search without a message; the wizard runs on without a
  // preselection.
  if (ReadIniFile("RAVUpgrade.ini", text) != 0) return;
  const std::vector<std::string> pieces = SplitIniPieces(text);
  if (pieces.empty()) return;  // also a file of only control characters or dots
  const std::vector<std::string> matched =
      MatchIniPieces(pieces, ListPackageFiles(std::filesystem::current_path().string()));
  if (matched.empty()) {
    ShowStringMessage(188);
    return;
  }
  // Further matches are dropped here, as the page can preselect one entry.
  m_iniPreselect = matched.front();
}

// Clearing both handles makes a second call do nothing, so each way of ending the dialog can call
// it.
void ZOZIUpgradeDlg::UnregisterNotifications() {
  if (m_hNotifyReader != 0) m_host.UnregisterDeviceNotification(m_hNotifyReader);
  if (m_hNotifyUsb != 0) m_host.UnregisterDeviceNotification(m_hNotifyUsb);
  m_hNotifyReader = m_hNotifyUsb = 0;
}

void ZOZIUpgradeDlg::OnOK() {
  EndHistoryAttempt(AttemptOutcome::Success);
  UnregisterNotifications();
  m_result = kDialogOk;
  m_host.EndDialog(kDialogOk);
}

void ZOZIUpgradeDlg::OnCancel() {
  // The outcome depends on how far the attempt has come, so it is asked for before the dialog is
  // closed.
  EndHistoryAttempt(m_attempt.OutcomeIfStoppedNow());
  UnregisterNotifications();
  m_host.Show(ctl::kHint, false);
  m_result = kDialogCancel;
  m_host.EndDialog(kDialogCancel);
}

void ZOZIUpgradeDlg::AbortWizard() {
  // Done before the notice because device changes keep arriving while a modal box is open.
  UnregisterNotifications();
  m_host.Show(ctl::kHint, false);
  ShowAbortNotice();
  m_result = kDialogCancel;
  m_host.EndDialog(kDialogCancel);
}

void ZOZIUpgradeDlg::OnSysCommand(unsigned commandId) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0x0013
  // compares as 0x0010. The value of kCmdAbout must have these bits clear to match.
  if ((commandId & 0xFFF0) == ctl::kCmdAbout) m_host.ShowAboutBox();
}
