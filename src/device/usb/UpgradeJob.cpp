#include "device/usb/UpgradeJob.h"

#include <cerrno>
#include <cstdio>

namespace {

std::string Where(const char* what, int usbError) {
  return std::string(what) + ": " + UsbErrorName(usbError);
}

}  // namespace

void UpgradeJob::Run(UpgradeRequest request) {
  m_backupErrno = 0;
  std::string failure;
  int32_t status = Execute(request, &failure);
  SetActive({});
  // Ended: too late for an abort. One granted meanwhile ends as asked once the terminal is back.
  if (!Commit() && status != 0) status = kStatusStoppedUntouched;
  m_stage = kCommitted;
  if (status != 0 && status != kStatusStoppedUntouched) {
    const UpgradeSnapshot s = m_progress.Snapshot();
    std::fprintf(
        stderr, "zozi-upgrade: installation on %s failed with status %d: %s (last DFU state %s, status %u)\n",
        TerminalId(request.terminal).c_str(), status, failure.c_str(),
        s.hasDfuStatus ? dfu::StateName(s.lastDfu.state) : "none", s.lastDfu.status);
  }
  FailureCause cause = FailureCause::kNone;
  if (status == dfu::kHostPowerOnReset)  // every way of it: the device is gone from the bus
    cause = FailureCause::kTerminalLeftBus;
  else if (m_backupErrno == ENOSPC || m_backupErrno == EDQUOT)
    cause = FailureCause::kBackupDiskFull;
  m_progress.Finish(status, failure, cause);
}

void UpgradeJob::NoteBusChange(bool arrival, uint16_t productId, const std::string& instance) {
  if (arrival) {
    m_arrivalNoted = true;
  } else if (const Active a = GetActive();
             a.set && productId == a.productId && SameId(instance, a.instance)) {
    m_departureNoted = true;
  }
}

void UpgradeJob::SetActive(Active active) {
  std::lock_guard<std::mutex> lock(m_activeMutex);
  m_active = std::move(active);
}

UpgradeJob::Active UpgradeJob::GetActive() {
  std::lock_guard<std::mutex> lock(m_activeMutex);
  return m_active;
}

int32_t UpgradeJob::CheckInterrupted(std::string* failure) {
  if (m_stage == kStopping) {
    *failure = "stopped before the terminal was written";
    return kStatusStoppedUntouched;
  }
  if (m_cancel) {
    *failure = "the installation was cancelled";
    return dfu::kHostUnexpectedState;
  }
  if (!m_departureNoted.exchange(false)) return 0;
  // A notice may be late: believe it only when the device is really gone.
  const Active a = GetActive();
  for (const UsbDeviceRef& d : m_bus.Scan(m_vendorId))
    if (d.busNumber == a.busNumber && d.address == a.address) return 0;
  *failure = "the terminal left the bus during the transfer";
  return dfu::kHostPowerOnReset;
}

int32_t UpgradeJob::Execute(UpgradeRequest& request, std::string* failure) {
  UsbTerminal terminal = request.terminal;
  if (m_stage == kStopping) return CheckInterrupted(failure);  // stopped before the detach
  if (!terminal.InDfuMode()) {
    if (const int32_t status = DetachToDfu(terminal, failure)) return status;
    std::optional<UsbTerminal> dfuMode = WaitFor(terminal, true);
    if (!dfuMode && Stopping()) {
      // Detached already: it is on its way into DFU mode and is sent back from there.
      const int32_t status = CheckInterrupted(failure);
      if (std::optional<UsbTerminal> late = WaitFor(terminal, true, kCancelReturnMs))
        ReturnAfterFailure(*late, failure);
      return status;
    }
    if (!dfuMode) {
      *failure = "the terminal did not come back in DFU mode";
      return dfu::kHostTimeout;
    }
    terminal = *dfuMode;
  }
  if (const int32_t status = RunDfuMode(terminal, request, failure)) {
    ReturnAfterFailure(terminal, failure);
    return status;  // the failure's, however the return went
  }
  if (!WaitFor(terminal, false)) {
    *failure = "the terminal did not come back after manifestation";
    return dfu::kHostTimeout;
  }
  // Phase 3 once the terminal runs its new firmware, so that the versions the wizard
  // reads next are the new ones; until then it shows 100 % and its own estimate of the
  // manifestation.
  m_progress.SetPhase(kPhaseManifest);
  return 0;
}

void UpgradeJob::ReturnAfterFailure(const UsbTerminal& terminal, std::string* failure) {
  const uint64_t waitMs =
      m_cancel ? kCancelReturnMs : kReenumerationDeadlineMs + terminal.ref.functional.detachTimeoutMs;
  std::string detail;
  const RuntimeReturn r = ReturnToRuntime(m_bus, m_vendorId, terminal, waitMs, &detail);
  *failure += std::string("; ") + RuntimeReturnText(r);
  if (!detail.empty() && r != RuntimeReturn::kBack && r != RuntimeReturn::kGone)
    *failure += " (" + detail + ")";
}

int32_t UpgradeJob::DetachToDfu(const UsbTerminal& terminal, std::string* failure) {
  int error = 0;
  std::unique_ptr<UsbLink> link = m_bus.Open(terminal.ref, &error);
  if (!link) return *failure = Where("opening the terminal", error), HostStatusFor(error);
  if (const int rc = link->ClaimInterface(terminal.ref.dfuInterface, terminal.ref.dfuAltSetting))
    return *failure = Where("claiming the DFU interface", rc), HostStatusFor(rc);
  DfuChannel channel(*link, terminal.ref.dfuInterface);
  dfu::StatusReply s;
  // Run-time GETSTATUS is optional; a stall means appIDLE.
  if (const int rc = channel.GetStatus(&s); rc == 0) {
    m_progress.NoteDfu(s);
    if (s.state != dfu::kAppIdle) {
      *failure = std::string("run-time mode: device in state ") + dfu::StateName(s.state);
      return s.state == dfu::kAppDetach ? dfu::kHostBusy : dfu::kHostUnexpectedState;
    }
  } else if (rc != kUsbErrorPipe) {
    return *failure = Where("GETSTATUS in run-time mode", rc), HostStatusFor(rc);
  }
  const bool willDetach = terminal.ref.functional.attributes & dfu::kAttrWillDetach;
  const int rc = channel.Detach(terminal.ref.functional.detachTimeoutMs);
  // A device that detaches by itself may be gone before it acknowledges.
  if (rc != 0 && !(willDetach && (rc == kUsbErrorNoDevice || rc == kUsbErrorIo)))
    return *failure = Where("DETACH", rc), channel.FinalStatusFor(rc);
  if (!willDetach) link->ResetDevice();  // within wDetachTimeOut; re-enumerates the device
  return 0;
}

int32_t UpgradeJob::RunDfuMode(const UsbTerminal& terminal, UpgradeRequest& request, std::string* failure) {
  int error = 0;
  std::unique_ptr<UsbLink> link = m_bus.Open(terminal.ref, &error);
  if (!link) return *failure = Where("opening the terminal in DFU mode", error), HostStatusFor(error);
  if (const int rc = link->ClaimInterface(terminal.ref.dfuInterface, terminal.ref.dfuAltSetting))
    return *failure = Where("claiming the DFU interface in DFU mode", rc), HostStatusFor(rc);
  SetActive({true, terminal.ref.productId, terminal.ref.busNumber, terminal.ref.address,
             TerminalInstance(terminal.serial, terminal.ref.portPath)});

  DfuChannel channel(*link, terminal.ref.dfuInterface);
  DfuContext ctx{channel, m_bus, m_progress, [this](std::string* f) { return CheckInterrupted(f); }, {}};
  const uint16_t transferSize = EffectiveTransferSize(terminal.ref);
  int32_t status = EnsureDfuIdle(ctx);
  if (status == 0 && request.backup) {
    m_progress.SetPhase(kPhaseUpload);
    BackupFile& backup = *request.backup;
    // The reason a write failed is kept: a full disk is worth naming to the user.
    status = UploadImage(ctx, transferSize, [&](const uint8_t* d, size_t n) {
      const bool written = backup.Write(d, n);
      if (!written) m_backupErrno = errno;
      return written;
    });
    if (status == 0 && !backup.Commit(&ctx.failure)) {
      m_backupErrno = errno;
      status = dfu::kHostUnexpectedState;
    }
    if (status == 0) m_progress.SetBackup(backup.CommittedPath());
  }
  uint16_t block = 0;
  // From here on the flash changes: a stop waits for the part's end.
  if (status == 0 && !Commit()) status = CheckInterrupted(&ctx.failure);
  if (status == 0) {
    m_progress.SetPhase(kPhaseDownload);
    status = DownloadImage(ctx, request.image.data(), request.image.size(), transferSize, &block);
  }
  ManifestEnd end = ManifestEnd::kLeftBus;
  if (status == 0)
    status = Manifest(ctx, block, terminal.ref.functional.attributes & dfu::kAttrManifestationTolerant, &end);
  SetActive({});
  if (status != 0) {
    if (request.backup) request.backup->Discard();
    *failure = ctx.failure;
    return status;
  }
  // Start the new firmware: a tolerant device waits in dfuIDLE, the others in
  // dfuMANIFEST-WAIT-RESET unless they leave the bus by themselves.
  const bool willDetach = terminal.ref.functional.attributes & dfu::kAttrWillDetach;
  if (end == ManifestEnd::kIdle || (end == ManifestEnd::kWaitReset && !willDetach)) link->ResetDevice();
  return 0;
}

std::optional<UsbTerminal> UpgradeJob::WaitFor(const UsbTerminal& like, bool dfuMode, uint64_t waitMs) {
  const bool cancellable = waitMs == 0;
  const uint64_t deadline =
      m_bus.NowMs() + (waitMs != 0 ? waitMs : kReenumerationDeadlineMs + like.ref.functional.detachTimeoutMs);
  uint64_t nextScan = 0;
  while (!(cancellable && Stopping())) {
    const uint64_t now = m_bus.NowMs();
    if (now >= nextScan || m_arrivalNoted.exchange(false)) {
      for (UsbTerminal& t : ListTerminals(m_bus, m_vendorId))
        if (t.openError == 0 && t.InDfuMode() == dfuMode && SameTerminal(like, t)) return std::move(t);
      nextScan = now + kRescanIntervalMs;
    }
    if (now >= deadline) break;
    m_bus.SleepMs(kWaitSliceMs);
  }
  return std::nullopt;
}
