// Following a started entry: status polling (timer 1) and the activity indicator (timer 2).
#include "device/DeviceLibrary.h"
#include "install/ProgressRules.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

void ShowIfHidden(DialogHost& host, int id) {
  if (!host.IsVisible(id)) host.Show(id, true);
}

}  // namespace

void ZOZIUpgradeDlg::StartProgressDisplay() {
  ShowIfHidden(m_host, ctl::kNoticeText);
  if (m_host.GetText(ctl::kNoticeText).empty()) m_host.SetText(ctl::kNoticeText, LoadString(162));
  if (!m_backupPath.empty()) {
    ShowIfHidden(m_host, ctl::kUploadText);
    m_attempt.SetProgress({AttemptPhase::Upload, -1, 0});
    m_host.SetText(ctl::kUploadText, "Upload: 0 byte");
  } else {
    ShowIfHidden(m_host, ctl::kDownloadText);
    m_attempt.SetProgress({AttemptPhase::Download, 0, std::nullopt});
    m_host.SetText(ctl::kDownloadText, "Download: 0 %");
  }
  ShowIfHidden(m_host, ctl::kSpinner);
  m_host.SetText(ctl::kSpinner, "");
  m_statusTimer = m_host.SetTimer(ctl::kTimerStatus, 5);
  AdvanceActivityIndicator(true);
  m_spinTimer = m_host.SetTimer(ctl::kTimerSpin, 250);
}

void ZOZIUpgradeDlg::OnTimer(unsigned id) {
  if (id == ctl::kTimerBusyNote) return RefreshBusyNotes();  // the list's, not the progress display's
  m_display.versionText = " ";
  switch (id) {
    case ctl::kTimerStatus: PollUpgradeStatus(); break;
    case ctl::kTimerSpin: AdvanceActivityIndicator(false); break;
    case ctl::kTimerRecheck: RecheckVersions(); break;
    default: break;
  }
}

void ZOZIUpgradeDlg::PollUpgradeStatus() {
  uint32_t bytes = 0, percent = 0, phase = 0;
  int32_t status = 0;
  const bool ended = m_library.GetUpgradeStatus(&bytes, &percent, &phase, &status) != 0;
  if (m_stoppingPart) {
    // Nothing more to show: the terminal is on its way back to run-time mode.
    if (ended || (status != 0 && !IsPinNotice(status))) EndStoppedPart(status);
    return;
  }
  if (ended) {
    FinishEntry(status);
    return;
  }
  RecordCommittedBackup();
  const int32_t pinStatus = IsPinNotice(status) ? status : 0;
  if (pinStatus != 0) status = 0;
  if (status != 0) {
    FinishEntry(status);
    return;
  }

  ProgressDisplayState& d = m_display;
  bool unknownPhase = false;
  switch (phase) {
    case kPhaseInit: m_attempt.SetPhase(AttemptPhase::Initialisation); break;
    case kPhasePin: m_attempt.SetPhase(AttemptPhase::Pin); break;
    case kPhaseUpload: m_attempt.SetPhase(AttemptPhase::Upload); break;
    case kPhaseDownload:
      // At 100 % the terminal stores the part: the wizard shows the manifestation estimate.
      m_attempt.SetPhase(percent >= 100 ? AttemptPhase::Manifestation : AttemptPhase::Download);
      break;
    default: break;
  }
  switch (phase) {
    case kPhaseInit:
      if (!d.initShown) {
        d.initShown = true;
        ShowIfHidden(m_host, ctl::kSpinner);
        m_host.SetText(ctl::kNoticeText, LoadString(162));
      }
      break;
    case kPhaseDownload:
      if (!d.downloadShown) {
        d.downloadShown = true;
        m_host.SetText(ctl::kNoticeText, LoadString(164));
        if (m_host.IsVisible(ctl::kUploadText)) {
          m_attempt.SetProgress({AttemptPhase::Upload, -1, bytes});
          m_host.SetText(ctl::kUploadText, FormatNumbers("Upload: %d byte", static_cast<int>(bytes)));
        }
        if (!m_host.IsVisible(ctl::kProgress)) {
          m_host.Show(ctl::kProgress, true);
          m_host.Show(ctl::kDownloadText, true);
        }
      }
      if (!d.downloadAt100 && static_cast<int>(percent) != m_lastDownloadPercent) {
        m_lastDownloadPercent = static_cast<int>(percent);
        m_attempt.SetProgress({AttemptPhase::Download, m_lastDownloadPercent, std::nullopt});
        m_host.SetText(ctl::kDownloadText, FormatNumbers("Download: %d %%", m_lastDownloadPercent));
        m_host.ProgressSetPos(m_lastDownloadPercent);
      }
      break;
    case kPhaseUpload:
      if (!d.uploadShown) {
        d.uploadShown = true;
        m_host.SetText(ctl::kNoticeText, LoadString(163));
        if (!m_host.IsVisible(ctl::kUploadText)) {
          m_host.Show(ctl::kDownloadText, false);
          m_host.Show(ctl::kUploadText, true);
        }
      }
      m_attempt.SetProgress({AttemptPhase::Upload, -1, bytes});
      m_host.SetText(ctl::kUploadText, FormatNumbers("Upload: %d byte", static_cast<int>(bytes)));
      break;
    case kPhaseManifest:
      m_installPhase = 3;
      if (m_host.IsVisible(ctl::kProgress)) m_host.ProgressSetPos(100);
      if (m_host.IsVisible(ctl::kDownloadText)) {
        m_attempt.SetProgress({AttemptPhase::Manifestation, 100, std::nullopt});
        m_host.SetText(ctl::kDownloadText, "Manifestation: 100%");
      }
      FinishEntry(0);
      return;
    case kPhasePin:
      if (pinStatus != d.lastPinStatus || !d.pinShown) {
        d.lastPinStatus = pinStatus;
        d.initShown = false;
        d.pinShown = true;
        ShowIfHidden(m_host, ctl::kSpinner);
        const std::string prompt = LoadString(184);
        const int notice = PinNoticeStringId(pinStatus);
        m_host.SetText(ctl::kNoticeText, notice != 0 ? LoadString(notice) + prompt : prompt);
      }
      break;
    default: unknownPhase = true; break;
  }

  if (percent == 100) {
    if (!d.downloadAt100) {
      m_attempt.SetProgress({AttemptPhase::Download, 100, std::nullopt});
      m_host.SetText(ctl::kDownloadText, FormatNumbers("Download: %d %%", 100));
      m_host.ProgressSetPos(100);
      d.downloadAt100 = true;
      m_manifesting = 1;
      m_downloadComplete = 1;
    } else {
      const int estimate = ManifestationPercent(d.manifestTicks);
      if (estimate != m_lastManifestPercent) {
        m_lastManifestPercent = estimate;
        m_attempt.SetProgress({AttemptPhase::Manifestation, estimate, std::nullopt});
        m_host.SetText(ctl::kDownloadText, FormatNumbers("Manifestation: %d %%", estimate));
        m_host.ProgressSetPos(estimate);
      }
      d.manifestTicks += 1.0;
    }
  }
  if (unknownPhase) FinishEntry(0);
}

void ZOZIUpgradeDlg::AdvanceActivityIndicator(bool restart) {
  if (restart) {
    m_typedText = " ";
    m_typingPos = 0;
  }
  const std::string text = LoadString(165);
  const SpinnerFrame frame = SpinnerFrameFor(m_spinFrame);
  m_host.SetText(ctl::kSpinner, frame.text);
  m_spinFrame = frame.nextCounter;
  if (m_manifesting == 1)
    m_host.SetText(ctl::kNoticeText, AdvanceTyping(text, frame.cursor, m_typedText, m_typingPos));
}
