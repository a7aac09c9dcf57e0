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

#include "device/DeviceLibrary.h"
#include "device/SleepInhibitor.h"
#include "device/TerminalLock.h"

class GuardedDeviceLibrary : public DeviceLibrary {
 public:
  // Why a guard cannot be had: the guard ("lock", "sleep") and the reason; said once each.
  using Warn = std::function<void(const std::string& guard, const std::string& reason)>;
  // `locks`: where the locks are (TerminalLockPlace()); without a folder nothing is written.
  // `scope`: what the terminals' IDs are unique within (TerminalLockKey). `keepAwake`: take
  // the sleep inhibitor.
  GuardedDeviceLibrary(std::unique_ptr<DeviceLibrary> inner, LockPlace locks, std::string scope, Warn warn,
                       bool keepAwake = true);

  uint32_t ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                           uint32_t* idsSize) override {
    return m_inner->ListVESKDevices(descriptions, descriptionsSize, ids, idsSize);
  }
  uint32_t GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength, uint32_t* fwVersion,
                                  uint32_t* loaderVersion, uint32_t* model, uint16_t* word,
                                  uint8_t* info) override {
    return m_inner->GetwBCDDeviceFWVersion(deviceId, idLength, fwVersion, loaderVersion, model, word, info);
  }
  uint32_t GetDFUAttributes(const char* deviceId, uint32_t idLength, uint32_t* attributes) override {
    return m_inner->GetDFUAttributes(deviceId, idLength, attributes);
  }
  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override;
  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override;
  uint32_t ConfigurationChange(uint32_t eventType, const uint8_t* record, size_t recordLength) override {
    return m_inner->ConfigurationChange(eventType, record, recordLength);
  }
  DeviceEventSource& Events() override { return m_inner->Events(); }
  bool LastTerminalStatus(uint8_t* status) override { return m_inner->LastTerminalStatus(status); }
  std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) override;
  uint32_t LockTerminal(const char* deviceId, uint32_t idLength) override;
  void UnlockTerminal(const char* deviceId, uint32_t idLength) override;
  std::string LockProblem() override { return m_lockProblem; }
  std::string TerminalBusyUser() override { return m_busyUser; }
  std::optional<int> LockRefusedBy() override;
  TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) override {
    return m_inner->AccessOf(deviceId, idLength);
  }
  bool LastDfuState(std::string* state, uint8_t* status) override {
    return m_inner->LastDfuState(state, status);
  }
  FailureCause LastFailureCause() override { return m_inner->LastFailureCause(); }
  bool CommittedBackup(std::string* path) override { return m_inner->CommittedBackup(path); }
  void AllowBackupReplacing(const std::string& path) override { m_inner->AllowBackupReplacing(path); }
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;
  // The lock stays until the attempt ends; the inhibitor goes when the part's end is polled.
  bool AbortUpgrade() override { return m_inner->AbortUpgrade(); }

  bool KeepsAwake() const { return m_inhibitor.Held(); }

 private:
  // Takes the lock of `id` unless this run holds it already.
  uint32_t Lock(const std::string& id);

  void WarnOnce(const std::string& guard, const std::string& reason);

  std::unique_ptr<DeviceLibrary> m_inner;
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
