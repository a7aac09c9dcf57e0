#pragma once
// Control ids of the wizard window and the About box, as the window layout names them.

namespace ctl {

constexpr int kFinish = 1;
constexpr int kCancel = 2;
constexpr int kDownloadText = 1000;  // "Download: n %" / manifestation text
constexpr int kUploadText = 1001;    // "Upload: n byte"
constexpr int kPageFrame = 1002;     // group box, title = page heading
constexpr int kDeviceList = 1003;    // list view of terminals
constexpr int kPackageCombo = 1004;  // package files (page 1)
constexpr int kProgress = 1005;      // progress bar
constexpr int kBack = 1006;          // never shown
constexpr int kSearch = 1007;        // file dialog button
constexpr int kNext = 1010;
constexpr int kHint = 1011;              // hint line
constexpr int kBackupCheck = 1012;       // check box (page 2)
constexpr int kBackupCombo = 1013;       // backup files (page 2)
constexpr int kSpinner = 1014;           // activity indicator / progress separator
constexpr int kNoticeText = 1015;        // notice text during installation
constexpr int kRowVersionBefore = 1016;  // row 3
constexpr int kRowLabels = 1017;
constexpr int kRowFileVersion = 1018;   // row 5
constexpr int kRowVersionAfter = 1019;  // row 6
constexpr int kRowProduct = 1020;       // row 1
constexpr int kRowDeviceId = 1021;      // row 2
constexpr int kRowFileName = 1022;      // row 4
constexpr int kInfoFrame = 1023;        // information panel group box
constexpr int kPartCounter = 1024;
constexpr int kBanner = 1036;
constexpr int kAboutBitmap = 1038;
constexpr int kAboutText = 1047;

// Resources
constexpr int kBitmapBanner = 216;
constexpr int kBitmapAbout = 217;
constexpr int kIconApp = 900;

// System menu command of the About entry.
constexpr unsigned kCmdAbout = 16;

// Wizard timers.
constexpr unsigned kTimerStatus = 1;    // 5 ms status polling
constexpr unsigned kTimerSpin = 2;      // 250 ms activity indicator
constexpr unsigned kTimerRecheck = 3;   // 30 s version re-check
constexpr unsigned kTimerBusyNote = 4;  // 2 s re-check of the list's "being updated" notes

}  // namespace ctl
