#pragma once
// The wizard window: its whole state and its handlers. It never touches a window toolkit;
// everything visible goes through DialogHost, every terminal call through DeviceLibrary.
// Handlers are defined under wizard/, in a subfolder named for their concern (terminal/,
// package/, install/, pages/); each section below names its files.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/PpuLoadStatus.h"
#include "base/PpuTypes.h"
#include "device/FailureCause.h"
#include "install/InstallAttempt.h"
#include "install/InstallHistory.h"
#include "install/StartRefusal.h"
#include "install/StopReason.h"
#include "package/PartStartChecks.h"
#include "texts/Language.h"
#include "texts/Notices.h"
#include "wizard/DialogHost.h"
#include "wizard/WizardSettings.h"

struct EntryResultRule;

class DeviceLibrary;

// Per-entry display state of the progress polling, cleared between entries.
struct ProgressDisplayState {
  bool initShown = false;
  bool pinShown = false;
  bool uploadShown = false;
  bool downloadShown = false;
  bool downloadAt100 = false;
  int32_t lastPinStatus = 0;
  double manifestTicks = 0.0;
  std::string versionText = " ";
};

class ZOZIUpgradeDlg {
 public:
  ZOZIUpgradeDlg(DialogHost& host, DeviceLibrary& library, WizardSettings settings);
  ~ZOZIUpgradeDlg();
  ZOZIUpgradeDlg(const ZOZIUpgradeDlg&) = delete;
  ZOZIUpgradeDlg& operator=(const ZOZIUpgradeDlg&) = delete;

  // --- window life (wizard/InitDialog.cpp; construction in wizard/ZOZIUpgradeDlg.cpp) ---
  bool OnInitDialog();
  void OnOK();
  void OnCancel();
  virtual void AbortWizard();
  void OnSysCommand(unsigned commandId);  // About entry (context menu, F1)

  // --- pages and navigation (wizard/pages/: ShowStep in Pages.cpp, the buttons in Navigation.cpp) ---
  void ShowStep(int page);
  void OnNext();
  void OnBack();
  void OnSearch();
  void OnBackupCheck();
  void OnPackageSelChange();
  void OnBackupSelChange();
  void ShowEndButtons(int failed);

  // --- terminal list and identification (wizard/terminal/: DeviceList.cpp, DeviceSelection.cpp,
  // VersionMembers.cpp for the versions, DeviceChange.cpp for OnDeviceChange) ---
  void FillDeviceList();
  // The notes of terminals another program was updating, asked again: the program may have
  // ended without the bus telling (its terminal stays where it is).
  void RefreshBusyNotes();
  int OnDeviceListItemChanged(bool newStateSelected);
  void RefreshDeviceModel();
  void DeriveTerminalVersionText();
  void ShowVersionBefore();
  void ShowVersionAfter();
  int OnDeviceChange(uint32_t eventType, const uint8_t* record, size_t recordLength);

  // --- package checks and part headers (wizard/package/: the checks in CompatibilityMembers.cpp,
  // the part header in PartHeaderMembers.cpp) ---
  uint32_t CheckCatalogVersion();
  uint32_t CheckTerminalType();
  uint32_t CheckSupportedVersions();
  uint32_t SkipToFirmwareEntry(const PpuEntry* entry, PpuEntryNode** node);
  uint32_t CheckTargetVersion();
  uint32_t BuildInfoText(const PpuEntry& entry, std::string* fwText, uint32_t* fwValue,
                         std::string* loaderText, uint32_t* loaderValue, uint32_t* deviceNumber,
                         std::array<uint32_t, 9>* targetList);
  void FormatFirmwareEntryVersion();
  void FormatBootloaderEntryVersion();
  void ShowEntryVersion(const PpuEntry& entry);

  // --- installation (wizard/install/: InstallEntry.cpp, ReportEntryResult.cpp, ProgressDisplay.cpp,
  // FinishEntry.cpp, ReadBack.cpp; ReadReturnedTerminal in wizard/terminal/DeviceChange.cpp) ---
  void InstallEntry(PpuEntry* entry);
  uint32_t CheckTerminalBeforeEntry();
  void ReportEntryResult(uint32_t code, PpuEntryNode* node);
  void ResetAfterFailedStart();
  void StartProgressDisplay();
  void OnTimer(unsigned id);
  void PollUpgradeStatus();
  void FinishEntry(int32_t status);
  void AdvanceActivityIndicator(bool restart);
  bool ReadVersionsBack();   // false = unreadable
  bool VerifyEntryResult();  // true = failed
  void FirstReadBack(const std::string& resultText, int32_t status);
  void RecheckVersions();
  void ReportUnverifiedResult();
  // The end of an entry shared by the read-back, the re-check and the terminal's return:
  // closes the entry once, ends its wait cursor, then shows the end buttons.
  void CloseEntry(int failed);
  void EndEntryWait();
  void ShowReadBackRow6(const std::string& fallback);
  void ReadReturnedTerminal();  // the terminal is back: find it, read and show its versions

  // --- the attempt's facts (wizard/install/AttemptRecording.cpp; StartRefusalText in
  // wizard/install/ReportEntryResult.cpp) ---
  TerminalVersions VersionsBeforeNow() const;
  void OpenAttempt();  // the package is about to be loaded for the selected terminal
  void RecordPartBegins(const PpuEntry& entry);
  // The facts of a refusal by `check` of the part at the installation cursor.
  StartRefusal StartRefusalOf(PartCheck check) const;
  void RecordStartResult(uint32_t code, const std::string& refusal);
  std::string StartRefusalText(uint32_t code, const EntryResultRule& rule) const;
  void RecordPartEnd(int32_t status);
  void RecordVersionsAfter(uint32_t fw, uint32_t loader);  // as the library returned them
  void RecordAttemptEnd(int failed);
  // Asks the library whether the running part's backup is complete, and where.
  void RecordCommittedBackup();
  // Ends an attempt still open with `outcome` (its own when one is pending).
  void EndHistoryAttempt(AttemptOutcome outcome);
  // A stop signal or the close box ended the installation between parts.
  void EndAttemptInterrupted();

  // --- terminals an interrupted installation left in DFU mode (wizard/terminal/ResetMenu.cpp) ---
  // The entry of the list's context menu for a row: empty unless the row's terminal is in
  // DFU mode and no installation runs.
  std::string ResetMenuText(int row) const;
  void OnResetTerminal(int row);  // returns it to run-time mode and says how it went
  // The window was closed during a part, or a stop signal arrived (wizard/install/StopRequest.cpp):
  // ends the wizard now while no part is being written, else once the part has ended.
  void OnStopRequest(bool signal);
  void CloseAtSafePoint(int failed);
  // While the running part has not changed the terminal's flash (its start, initialisation,
  // PIN dialogue, backup upload), asks the library to stop it and return the terminal to
  // run-time mode; the wizard then ends once the terminal is back. False when the part is
  // past that point or cannot be stopped: it runs to its end.
  bool AbortUntouchedPart();
  // The stopped part has ended: accounted as interrupted with nothing of it written.
  void EndStoppedPart(int32_t status);
  // Says so and returns true when another program is updating the chosen terminal;
  // `record`: the refusal is an attempt of its own in the history
  // (wizard/terminal/BusyTerminal.cpp).
  bool RefuseBusyTerminal(bool record);
  // Records an attempt refused before anything was started, with the code and reason of
  // the refusal (another program holds the terminal: UPG_ERR_TERMINAL_BUSY).
  void RecordRefusalBeforeStart(const std::string& code, const std::string& reason,
                                const std::string& packageName);
  // Whether the part may start though the history could not record its start: always once a
  // part was written; before, only with the user's leave (--no-history-ok, the window's question).
  bool RecordingAllowed();
  // Why the history cannot record, and what to do, in `language`.
  std::string UnrecordedText(texts::Language language) const;

  // --- texts and notices (wizard/ZOZIUpgradeDlg.cpp, over texts/; ShowUnknownTerminalError in
  // wizard/install/FinishEntry.cpp) ---
  std::string LoadString(int englishId) const;  // adds m_langOffset
  // `details` go beside the string as the box's further explanation.
  MsgAnswer ShowStringMessage(int englishId, MsgButtons buttons = MsgButtons::Ok,
                              const std::string& details = std::string());
  texts::Language WindowLanguage() const;         // the language of m_langOffset
  void ShowTextMessage(const std::string& text);  // no icon, application title
  bool ShowWelcomeNotice();
  bool ShowPrepareNotice();
  void ShowProductMismatchNotice();
  void ShowVersionMismatchNotice();
  void ShowConfigNotStartedNotice();
  void ShowUnknownTerminalError();  // final status kStatusUnknownTerminalError, with the terminal's byte
  void ShowSuccessNotice(const std::string& text);
  void ShowAbortNotice();

  // Wait cursor around blocking device calls (wizard/ZOZIUpgradeDlg.cpp).
  void BeginWait();
  void EndWait();

  // Result of the modal run (kDialogOk / kDialogCancel), 0 while running.
  int Result() const { return m_result; }
  DialogHost& Host() { return m_host; }

  // ---------------- wizard state ----------------
  int m_step = 0;
  int m_langOffset = 0;
  std::string m_packagePath;
  std::string m_backupPath;
  // Why the backup page refused Next last: the window stays on the page, and only a run
  // that ends there (the CLI) records it.
  std::string m_backupRefusal;
  // Backups of further parts: the file the user chose and the name last derived from it.
  std::string m_backupChosen;
  std::string m_backupDerived;
  std::array<char, 17> m_deviceId{};
  int m_selectedRow = 0;
  uint32_t m_dfuAttributes = 0;
  // Set by a host whose user asked for a backup and allowed no installation without one:
  // before the first part, a terminal that cannot upload stops on the backup page instead
  // of going on into the installation.
  bool m_backupRequired = false;
  std::unique_ptr<PpuPackage> m_package;
  int m_partCount = 0;
  int m_partsLeft = 0;
  uint16_t m_fileFwVersion = 0xFFFF;
  uint16_t m_fileLoaderVersion = 0;
  int m_loaderOnly = 0;
  std::string m_infoText;
  int m_iniFileCount = 0;
  int m_iniFilesLeft = 0;
  std::string m_iniPreselect;  // package file named by RAVUpgrade.ini, preselected on page 1
  int m_waitCursor = 0;
  NotifyHandle m_hNotifyReader = 0;
  NotifyHandle m_hNotifyUsb = 0;
  int m_bmpHeader = 0;  // bitmap resource shown in the banner
  int m_hIcon = 0;      // icon resource of the window
  int m_bootloaderListed = 0;
  int m_bootloaderUpdateNeeded = 0;
  // Set by the unattended host when the user interrupts a transfer: the part being written
  // ends, and no further part starts by itself.
  bool m_stopAfterPart = false;
  // The facts of the current attempt; the history, the CLI and its JSON are views of it.
  InstallAttempt m_attempt;
  bool m_closeAfterPart = false;  // the window ends once the part being written has ended
  bool m_stoppingPart = false;    // the library is stopping the running part (AbortUntouchedPart)
  InstallHistory m_history;
  bool m_unrecordedAllowed = false;  // the user said yes to installing without a record
  bool UnrecordedOk() const { return m_settings.unrecordedOk || m_unrecordedAllowed; }

  // terminal identity and versions
  std::string m_productInfo;
  std::string m_fwVersionText;
  std::string m_loaderVersionText;
  uint16_t m_fwVersion = 0;
  uint16_t m_loaderVersion = 0;
  uint32_t m_fwVersion3 = 0;
  uint32_t m_loaderVersion3 = 0;
  int m_threePart = 0;
  int m_dfuMode = 0;
  uint32_t m_deviceModel = 0;
  std::array<uint8_t, 130> m_deviceInfo{};
  uint16_t m_deviceWord = 0xFFFF;
  uint32_t m_deviceNumber = 0;
  int m_secondVendor = 0;

  // versions read back after an entry
  std::string m_completionText;
  uint16_t m_fwVersionAfter = 0;
  uint16_t m_loaderVersionAfter = 0;
  std::string m_fwVersionAfterText;
  std::string m_loaderVersionAfterText;
  uint32_t m_fwVersion3After = 0;
  uint32_t m_loaderVersion3After = 0;
  uint16_t m_expectedFwVersion = 0;
  uint16_t m_expectedLoaderVersion = 0;

  // header of the current download file
  std::array<uint32_t, 9> m_fileTargetList{};
  std::string m_fileDescriptor;
  std::string m_crossVersion;
  int m_crossCertFile = 0;
  uint8_t m_fileHeaderRead = 0;

  // the part being installed
  PpuEntry* m_installEntry = nullptr;
  // The check that refused the last part the wizard tried to start; none when it passed.
  std::optional<PartCheck> m_startRefusal;
  // The facts of the last refusal the attempt recorded (the model on the package page, or a
  // start check): the command line says them in the user's language.
  std::optional<StartRefusal> m_refusalFacts;
  std::optional<StopFacts> m_stopFacts;        // the facts of an attempt that ended at a stop
  std::optional<PpuLoadStatus> m_loadRefusal;  // why the package reader refused the package
  uint32_t m_fileFwVersion3 = 0;
  uint32_t m_fileLoaderVersion3 = 0;
  uint32_t m_fileDeviceNumber = 0;
  std::string m_fileFwVersionText;
  std::string m_fileLoaderVersionText;

  // progress and timers
  int m_installPhase = 255;
  int32_t m_installStatus = 0;
  FailureCause m_failureCause = FailureCause::kNone;  // of the entry that failed, where the library knows
  unsigned m_statusTimer = 0;
  unsigned m_spinTimer = 0;
  unsigned m_recheckTimer = 0;
  unsigned m_busyNoteTimer = 0;
  std::map<std::string, std::string> m_busyNotes;  // by terminal ID: the note shown
  int m_recheckCount = 0;
  int m_manifesting = 0;
  int m_downloadComplete = 0;
  int m_resultShown = 0;
  ProgressDisplayState m_display;
  // Kept for the whole run, never cleared.
  int m_lastDownloadPercent = 0;
  int m_lastManifestPercent = 0;
  int m_spinFrame = 4;
  std::string m_typedText = " ";
  size_t m_typingPos = 0;

 private:
  void ShowTerminalPage();
  void ShowPackagePage();
  void ShowBackupPage();
  void ShowInstallPage();
  void ShowBetweenPartsPage();
  void ShowWaitingPart();
  void AcceptPackage();
  bool BackupPageAccepted();
  bool CheckFirstEntryVersions();
  texts::Language NoticeLanguage() const;
  MsgAnswer ShowNotice(texts::NoticeKind kind, MsgButtons buttons, MsgIcon icon,
                       const std::string& argument = {});
  void UnregisterNotifications();
  void ReadConfigurationFile();

  DialogHost& m_host;
  DeviceLibrary& m_library;
  WizardSettings m_settings;
  int m_result = 0;
};

// Name part of a path: the text after the last '/', the whole text when there is none.
std::string PathNamePart(const std::string& path);
// The device id as a text (up to the first NUL, at most 16 characters).
std::string DeviceIdText(const std::array<char, 17>& id);
void SetDeviceId(std::array<char, 17>& id, const std::string& text);
