// Returning a simulated terminal that was left in DFU mode to run-time mode, for the demo
// and for training the recovery.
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
