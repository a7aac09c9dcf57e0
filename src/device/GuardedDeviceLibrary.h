#pragma once
// The device library every installer on this machine sees: the backend's calls, with the
// guards of a write around them.
// - The terminal's lock (device/TerminalLock.h), taken before the start checks of an
//   installation (LockTerminal) and kept until the attempt ends: between the parts of a
//   package the terminal leaves the bus and comes back, and no other program may step in.
//   No lock, no write: a start or reset that cannot have the lock reaches no terminal.
// - The sleep inhibitor (device/SleepInhibitor.h), from the start of a part (the detach) to
//   its end; where it cannot be had, the installation goes on and that is said once.
#include <functional>
#include <map>
#include <string>

#include "device/ForwardingDeviceLibrary.h"
#include "device/SleepInhibitor.h"
#include "device/TerminalLock.h"

class GuardedDeviceLibrary : public ForwardingDeviceLibrary {
 public:
  // Why a guard cannot be had: the guard ("lock", "sleep") and the reason; said once each.
  using Warn = std::function<void(const std::string& guard, const std::string& reason)>;
  // `locks`: where the locks are (TerminalLockPlace()); without a folder nothing is written.
  // `scope`: what the terminals' IDs are unique within (TerminalLockKey). `keepAwake`: take
  // the sleep inhibitor.
  GuardedDeviceLibrary(std::unique_ptr<DeviceLibrary> inner, LockPlace locks, std::string scope, Warn warn,
                       bool keepAwake = true);

  // The calls a guard goes with; every other one goes on unchanged. The lock stays until the
  // attempt ends; the inhibitor goes when the part's end is polled.
  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override;
  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override;
  std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) override;
  uint32_t LockTerminal(const char* deviceId, uint32_t idLength) override;
  void UnlockTerminal(const char* deviceId, uint32_t idLength) override;
  std::string LockProblem() override { return m_lockProblem; }
  std::string TerminalBusyUser() override { return m_busyUser; }
  std::optional<int> LockRefusedBy() override;
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;

  bool KeepsAwake() const { return m_inhibitor.Held(); }

 private:
  // Takes the lock of `id` unless this run holds it already.
  uint32_t Lock(const std::string& id);

  void WarnOnce(const std::string& guard, const std::string& reason);

  LockPlace m_locks;
  std::string m_scope;
  std::string m_lockProblem;
  std::string m_busyUser;  // of the holder TerminalBusyBy found
  LockHolder m_refusedBy;  // the holder the last busy Lock saw
  Warn m_warn;
  bool m_keepAwake;
  std::map<std::string, bool> m_warned;        // by guard
  std::map<std::string, TerminalLock> m_held;  // by upper-case ID
  SleepInhibitor m_inhibitor;
};
