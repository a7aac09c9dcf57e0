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

GuardedDeviceLibrary::GuardedDeviceLibrary(std::unique_ptr<DeviceLibrary> inner, std::string lockDirectory,
                                           Warn warn, bool keepAwake)
    : ForwardingDeviceLibrary(std::move(inner)),
      m_directory(std::move(lockDirectory)),
      m_warn(std::move(warn)),
      m_keepAwake(keepAwake) {}

void GuardedDeviceLibrary::WarnOnce(const std::string& guard, const std::string& reason) {
  if (std::exchange(m_warned[guard], true) || !m_warn) return;
  m_warn(guard, reason);
}

bool GuardedDeviceLibrary::Lock(const std::string& id) {
  if (m_held.count(id) != 0) return true;
  if (m_directory.empty()) {
    WarnOnce("lock", "no directory for the terminal locks (/run/lock, $XDG_RUNTIME_DIR)");
    return true;
  }
  TerminalLock lock(m_directory, id);
  switch (lock.GetState()) {
    case TerminalLock::State::kHeld: m_held.emplace(id, std::move(lock)); return true;
    case TerminalLock::State::kBusy: return false;
    case TerminalLock::State::kUnavailable:
      // A lock that cannot be made must not stop a repair; the host says so once.
      WarnOnce("lock", lock.Problem());
      return true;
  }
  return true;
}

uint32_t GuardedDeviceLibrary::RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength,
                                                        const PpuEntry* entry, const char* backupPath) {
  const std::string id = UpperId(deviceId, idLength);
  const bool takenNow = m_held.count(id) == 0;
  if (!Lock(id)) return UPG_ERR_TERMINAL_BUSY;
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
  if (m_held.count(id) == 0)
    if (std::optional<int> holder = TerminalLockHolder(m_directory, id)) return holder;
  return m_inner.TerminalBusyBy(deviceId, idLength);
}

// Held for the reset and let go when it has ended: the terminal is then in run-time mode, or
// left as it was.
TerminalResetResult GuardedDeviceLibrary::ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) {
  const std::string id = UpperId(deviceId, idLength);
  const bool takenNow = m_held.count(id) == 0;
  if (!Lock(id)) return TerminalResetResult::kInstallRunning;
  const TerminalResetResult result = m_inner.ReturnToRuntimeMode(deviceId, idLength);
  if (takenNow) m_held.erase(id);
  return result;
}
