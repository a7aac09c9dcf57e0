#include "device/GuardedDeviceLibrary.h"

#include <cctype>
#include <utility>

namespace {

std::string UpperId(const char* deviceId, uint32_t idLength) {
  std::string id;
  for (uint32_t i = 0; deviceId != nullptr && i < idLength && deviceId[i] != '\0'; ++i)
    id += static_cast<char>(std::toupper(static_cast<unsigned char>(deviceId[i])));
  return id;
}

}  // namespace

GuardedDeviceLibrary::GuardedDeviceLibrary(std::unique_ptr<DeviceLibrary> inner, LockPlace locks,
                                           std::string scope, Warn warn, bool keepAwake)
    : ForwardingDeviceLibrary(std::move(inner)),
      m_locks(std::move(locks)),
      m_scope(std::move(scope)),
      m_warn(std::move(warn)),
      m_keepAwake(keepAwake) {}

void GuardedDeviceLibrary::WarnOnce(const std::string& guard, const std::string& reason) {
  // The exchange marks the guard and yields the earlier value, so a second warning for it stops
  // here.
  if (std::exchange(m_warned[guard], true) || !m_warn) return;
  m_warn(guard, reason);
}

uint32_t GuardedDeviceLibrary::Lock(const std::string& id) {
  m_refusedBy = {};
  if (m_held.count(id) != 0) return UPG_OK;
  if (m_locks.directory.empty()) {
    m_lockProblem = m_locks.problem;
    return UPG_ERR_LOCK_UNAVAILABLE;
  }
  TerminalLock lock(m_locks.directory, TerminalLockKey(m_scope, id));
  switch (lock.GetState()) {
    case TerminalLock::State::kHeld: m_held.emplace(id, std::move(lock)); return UPG_OK;
    case TerminalLock::State::kBusy: m_refusedBy = lock.Holder(); return UPG_ERR_TERMINAL_BUSY;
    case TerminalLock::State::kUnavailable: break;
  }
  m_lockProblem = "the terminal cannot be locked against other programs (" + lock.Problem() + ")";
  return UPG_ERR_LOCK_UNAVAILABLE;
}

std::optional<int> GuardedDeviceLibrary::LockRefusedBy() {
  m_busyUser = m_refusedBy.user;
  return m_refusedBy.pid;
}

uint32_t GuardedDeviceLibrary::LockTerminal(const char* deviceId, uint32_t idLength) {
  return Lock(UpperId(deviceId, idLength));
}

void GuardedDeviceLibrary::UnlockTerminal(const char* deviceId, uint32_t idLength) {
  m_inhibitor.Release();
  m_held.erase(UpperId(deviceId, idLength));
}

uint32_t GuardedDeviceLibrary::RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength,
                                                        const PpuEntry* entry, const char* backupPath) {
  const std::string id = UpperId(deviceId, idLength);
  const bool takenNow = m_held.count(id) == 0;
  if (const uint32_t locked = Lock(id); locked != UPG_OK) return locked;
  std::string problem;
  const bool awake = !m_keepAwake || m_inhibitor.Take(&problem);
  const uint32_t result = m_inner.RAVDeviceFirmwareUpgrade(deviceId, idLength, entry, backupPath);
  if (result != UPG_OK) {
    // A start that failed changed nothing: the terminal is free for others again.
    m_inhibitor.Release();
    if (takenNow) m_held.erase(id);
  } else if (!awake) {
    // Said once the terminal is being written, not before a start that is then refused.
    WarnOnce("sleep", problem);
  }
  return result;
}

uint32_t GuardedDeviceLibrary::GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase,
                                                int32_t* status) {
  const uint32_t ended = m_inner.GetUpgradeStatus(bytes, percent, phase, status);
  if (ended != 0) m_inhibitor.Release();  // the part has ended: the machine may sleep again
  return ended;
}

std::optional<int> GuardedDeviceLibrary::TerminalBusyBy(const char* deviceId, uint32_t idLength) {
  const std::string id = UpperId(deviceId, idLength);
  m_busyUser.clear();
  if (m_held.count(id) == 0)
    if (std::optional<LockHolder> holder =
            TerminalLockHolder(m_locks.directory, TerminalLockKey(m_scope, id))) {
      m_busyUser = holder->user;
      return holder->pid;
    }
  return m_inner.TerminalBusyBy(deviceId, idLength);
}

// Held for the reset and let go when it has ended: the terminal is then in run-time mode, or
// left as it was.
TerminalResetResult GuardedDeviceLibrary::ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) {
  const std::string id = UpperId(deviceId, idLength);
  const bool takenNow = m_held.count(id) == 0;
  switch (Lock(id)) {
    case UPG_OK: break;
    case UPG_ERR_TERMINAL_BUSY: return TerminalResetResult::kInstallRunning;
    default: return TerminalResetResult::kNoLock;
  }
  const TerminalResetResult result = m_inner.ReturnToRuntimeMode(deviceId, idLength);
  if (takenNow) m_held.erase(id);
  return result;
}
