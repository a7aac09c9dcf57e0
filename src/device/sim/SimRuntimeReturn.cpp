// Returning a simulated terminal to run-time mode: one that was left in DFU mode, for the demo
// and for training the recovery, and one whose installation the host stops before it wrote.
#include "device/sim/SimDeviceLibrary.h"

TerminalResetResult SimDeviceLibrary::ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) {
  Advance();
  if (m_install && !m_installEndSeen) return TerminalResetResult::kInstallRunning;
  Terminal* t = Find(deviceId, idLength);
  if (t == nullptr) return TerminalResetResult::kNotFound;
  if (t->spec.busyBy != 0) return TerminalResetResult::kInstallRunning;
  if (!t->dfuMode) return TerminalResetResult::kAlreadyRuntime;
  const size_t index = static_cast<size_t>(t - m_terminals.data());
  const uint64_t now = m_clock.NowMs();
  // The reset: it leaves the bus and comes back, as the real bus would announce it.
  Plug(now, index, false, true, false);
  Plug(now, index, true, !t->spec.firmwareStarts, false);
  return t->spec.firmwareStarts ? TerminalResetResult::kBackInRuntime : TerminalResetResult::kStaysInDfuMode;
}

// A terminal another program on the machine is updating, as its lock would tell.
std::optional<int> SimDeviceLibrary::TerminalBusyBy(const char* deviceId, uint32_t idLength) {
  const Terminal* t = Find(deviceId, idLength);
  if (t == nullptr || t->spec.busyBy == 0) return std::nullopt;
  return t->spec.busyBy;
}

bool SimDeviceLibrary::AbortUpgrade() {
  Advance();
  if (!m_install || m_installEndSeen || m_manifested || m_install->Aborted()) return false;
  const uint64_t now = m_clock.NowMs();
  const SimStatus s = m_install->Peek(now);
  const bool untouched = s.phase == kPhaseInit || s.phase == kPhasePin || s.phase == kPhaseUpload;
  if (s.ended || !untouched) return false;
  m_install->Hold(now);
  m_backup.Discard();
  DropCourse();
  const size_t index = m_installTerminal;
  const Terminal& t = m_terminals[index];
  const SimTiming& timing = t.spec.timing;
  // Not yet detached: nothing to undo. Else the loader is reset, or the terminal on its way
  // into DFU mode turns back, and it restarts with the firmware it had.
  uint64_t back = now;
  if (t.dfuMode || !t.present) {
    const uint64_t leave = now + timing.leaveAfterManifestMs;
    back = leave + timing.restartMs;
    const uint64_t generation = m_generation;
    if (t.present)
      Schedule(
          leave, [this, leave, index] { Plug(leave, index, false, true, false); }, generation);
    Schedule(
        back, [this, back, index] { Plug(back, index, true, false, false); }, generation);
  }
  // Ends once the terminal has settled, so its return reaches the host first.
  Schedule(
      back + timing.settleMs, [this] { m_install->Abort(kStatusStoppedUntouched); }, m_generation);
  return true;
}
